// 32-bit uncompressed BMP output, rows bottom-up.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "../engine/vyx.h"
#include "image_files.h"
#include "output_file.h"

namespace {

// memcpy writes each field whatever its alignment, since fields sit at offsets such as 2 and 18.
void PutU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The 14-byte file header followed by the 40-byte info header.
void BuildBmpHeaders(uint8_t (&h)[54], int32_t width, int32_t height, uint32_t pixelBytes) {
    // Zeroing leaves compression 0 (uncompressed), the image-size and resolution fields 0 and no
    // palette.
    std::memset(h, 0, sizeof h);
    h[0] = 'B';
    h[1] = 'M';
    // Whole file size: pixels plus both headers, e.g. a 4 x 4 image gives 64 + 54 = 118 bytes.
    PutU32(h + 2, pixelBytes + 54);
    // Pixel data starts right after the two headers.
    PutU32(h + 10, 54);
    PutU32(h + 14, 40);
    PutU32(h + 18, static_cast<uint32_t>(width));
    // A positive height means rows are stored bottom-up, which is why SaveBmp writes the last row
    // first.
    PutU32(h + 22, static_cast<uint32_t>(height));
    PutU16(h + 26, 1);
    // At 32 bits a row is width x 4 bytes, already a multiple of 4, so rows need no padding.
    PutU16(h + 28, 32);
}

}  // namespace

namespace vyx {

bool SaveBmp(Engine& e, const char* fileName, const void* pixels, int32_t width, int32_t height) {
    if (!fileName || !pixels) return Fail(e, Status::kBadArgument, "no file name or no pixels");
    // An image without pixels is refused, as a JPEG of it would be.
    if (width < 1 || height < 1) return Fail(e, Status::kBadArgument, SizeText(width, height) + " is not an image size");
    // The file size field is 32 bits wide; larger images cannot be described.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
    const uint64_t pixelBytes = rowBytes * static_cast<uint64_t>(height);
    if (pixelBytes + 54 > UINT32_MAX) {
        return Fail(e, Status::kOverLimit, SizeText(width, height) + " is too large for a BMP file (4 GB at most)");
    }
    uint8_t headers[54];
    // The size check above keeps pixelBytes within 32 bits.
    BuildBmpHeaders(headers, width, height, static_cast<uint32_t>(pixelBytes));
    FILE* f = std::fopen(fileName, "wb");
    if (!f) {
        return Fail(e, Status::kFileError, std::string(fileName) + ": cannot create the file (" + std::strerror(errno) + ")");
    }
    bool ok = std::fwrite(headers, 1, sizeof headers, f) == sizeof headers;
    const auto* rows = static_cast<const uint8_t*>(pixels);
    // Rows go from height - 1 down to 0; the first short write sets ok false and ends the loop.
    for (int32_t y = height - 1; y >= 0 && ok; --y) ok = std::fwrite(rows + y * rowBytes, 1, rowBytes, f) == rowBytes;
    return CloseOutputFile(f, fileName, ok) ||
           Fail(e, Status::kFileError, std::string(fileName) + ": cannot write the file (" + std::strerror(errno) + ")");
}

}  // namespace vyx

extern "C" vyx_bool VYX_SaveBMPImage(const char* fileName, const void* pixels, int32_t width, int32_t height) {
    // Failures are recorded in the engine returned by TheEngine(); the C caller sees only 1 or 0.
    return vyx::SaveBmp(vyx::TheEngine(), fileName, pixels, width, height) ? 1 : 0;
}
