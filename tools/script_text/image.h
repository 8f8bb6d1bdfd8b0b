// An image as the engine holds its pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace vyx::tool {

// Bytes B, G, R, fourth per pixel; rows top first, no gaps.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Rows of 4-byte pixels as in an Image, top to bottom, in memory someone
// else owns: the engine's canvas, say.
struct PixelRows {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

}  // namespace vyx::tool
