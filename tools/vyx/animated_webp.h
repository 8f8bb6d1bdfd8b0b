// One lossless animated WebP file built frame by frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image_input.h"

namespace vyx::tool {

class AnimatedWebp {
public:
    AnimatedWebp(int32_t width, int32_t height, int32_t framesPerSecond);
    ~AnimatedWebp();
    AnimatedWebp(const AnimatedWebp&) = delete;
    AnimatedWebp& operator=(const AnimatedWebp&) = delete;

    // Adds the next frame (the pixels' first three bytes); false with a reason.
    bool Add(const PixelRows& frame, std::string& error);
    // The whole file, looping forever; false with a reason.
    bool Finish(std::vector<uint8_t>& file, std::string& error);

private:
    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
    int32_t width_;
    int32_t height_;
    int32_t framesPerSecond_;
    int32_t frames_ = 0;
};

}  // namespace vyx::tool
