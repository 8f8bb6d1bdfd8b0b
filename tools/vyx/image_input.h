// Image files the tool reads (photos, and images that scripts embed): PNG,
// 24- or 32-bit BMP, and JPEG through the library's own reader.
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

// Reads a PNG, BMP or JPEG file, recognised by its first bytes; the fourth
// byte of each pixel is 0 unless a 32-bit BMP stores one. False with a
// reason in `error`.
bool ReadImageFile(const std::string& path, Image& image, std::string& error);
// The same with only the reason in `error`, for callers that name the file.
bool DecodeImageFile(const std::string& path, Image& image, std::string& error);

}  // namespace vyx::tool
