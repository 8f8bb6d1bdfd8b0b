// BMP and JPEG files for an engine: failures are recorded in the engine with
// their reason, and the JPEG library's messages go to its hook.
#pragma once
#include <cstddef>
#include <cstdint>

#include "../engine/engine.h"

namespace vyx {

bool SaveBmp(Engine& e, const char* fileName, const void* pixels, int32_t width, int32_t height);

bool JpegFileSize(Engine& e, const char* fileName, int32_t& width, int32_t& height);
bool JpegMemorySize(Engine& e, const void* bytes, size_t size, int32_t& width, int32_t& height);
// Decodes into the caller's pixels, which must hold the file's width x height.
bool LoadJpegFile(Engine& e, const char* fileName, void* pixels);
bool SaveJpeg(Engine& e, const char* fileName, const void* pixels, int32_t width, int32_t height);

// A decoded image whose pixel block the decoder grew row by row, so that
// rows a damaged file never delivers are never allocated. Free with std::free.
struct DecodedImage {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
// Decodes a JPEG held in memory. With stopAtDamage the first warning of
// corrupt data ends the decode as a failure.
bool DecodeJpeg(Engine& e, const void* bytes, size_t size, bool stopAtDamage, DecodedImage& image);

}  // namespace vyx
