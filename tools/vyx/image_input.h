// Image files that scripts embed: 24- or 32-bit BMP, and JPEG through the
// library's own reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vyx::tool {

// Pixels as the engine holds them: bytes B, G, R, fourth; rows top first.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Reads a BMP or JPEG file; false with a reason in `error`.
bool ReadImageFile(const std::string& path, Image& image, std::string& error);

}  // namespace vyx::tool
