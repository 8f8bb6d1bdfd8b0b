// VYX_SaveBMPImage and VYX_SaveJPGImage on sizes and pixels from the input,
// into a temporary folder: a BMP holds exactly the pixels given, rows bottom
// up; a JPEG reads back at its size (and loads when an engine image can
// have it); a refused size leaves an existing file
// as it was.
//
// Input: width and height as little-endian 32-bit words, then the pixels,
// repeated to fill the image (zeros when there are none).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/vyx.h"
#include "fuzz/fuzz_support.h"

namespace {

// Larger images are only offered to the writers' size checks with no pixels.
constexpr int64_t kMaxPixels = int64_t{1} << 17;
constexpr uint8_t kUntouched = 0xA5;
const std::string kOldContent = "an earlier file";

std::string folder;

void Require(bool condition) {
    if (!condition) std::abort();
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteOld(const std::string& path) {
    std::ofstream(path, std::ios::binary) << kOldContent;
}

bool IsOld(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end()) == kOldContent;
}

std::vector<uint8_t> Pixels(const vyxfuzz::Bytes& in, int32_t width, int32_t height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size() && in.Left() > 0; ++i) pixels[i] = in.Rest()[i % in.Left()];
    return pixels;
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The file is the 54 header bytes and the rows bottom up, nothing more.
void CheckBmp(const std::string& path, const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
    const std::vector<uint8_t> file = ReadFile(path);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    Require(file.size() == 54 + pixels.size());
    Require(file[0] == 'B' && file[1] == 'M' && U32At(file, 2) == file.size() && U32At(file, 10) == 54);
    Require(U32At(file, 18) == static_cast<uint32_t>(width) && U32At(file, 22) == static_cast<uint32_t>(height));
    for (int32_t y = 0; y < height && rowBytes > 0; ++y) {
        const uint8_t* row = file.data() + 54 + (height - 1 - y) * rowBytes;
        Require(std::memcmp(row, pixels.data() + y * rowBytes, rowBytes) == 0);
    }
}

void CheckJpeg(const std::string& path, int32_t width, int32_t height) {
    int32_t readWidth = 0, readHeight = 0;
    Require(VYX_GetJPGImageDimensions(path.c_str(), &readWidth, &readHeight));
    Require(readWidth == width && readHeight == height);
    // The loader takes only sizes an engine image can have; the writer takes more.
    if (!vyx::IsUsableImageSize(width, height)) return;
    std::vector<uint8_t> back(static_cast<size_t>(width) * height * 4, kUntouched);
    Require(VYX_LoadJPGImage(path.c_str(), back.data()));
    for (size_t i = 3; i < back.size(); i += 4) Require(back[i] == kUntouched);
}

void WriteBoth(const std::vector<uint8_t>& pixels, int32_t width, int32_t height, bool drawable) {
    const std::string bmp = folder + "/out.bmp", jpg = folder + "/out.jpg";
    WriteOld(bmp);
    WriteOld(jpg);
    const void* data = pixels.empty() ? nullptr : pixels.data();
    if (VYX_SaveBMPImage(bmp.c_str(), data, width, height)) {
        CheckBmp(bmp, pixels, width, height);
    } else {
        Require(!drawable && IsOld(bmp));
    }
    if (VYX_SaveJPGImage(jpg.c_str(), data, width, height)) {
        CheckJpeg(jpg, width, height);
    } else {
        Require(width <= 0 || height <= 0 || width > 65500 || height > 65500);
        Require(IsOld(jpg));
    }
}

void RemoveFolder() { std::filesystem::remove_all(folder); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/vyx-write-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vyxfuzz::Bytes in(data, size);
    const int32_t width = in.Word(), height = in.Word();
    const bool drawable = width > 0 && height > 0 && int64_t{width} * height <= kMaxPixels;
    std::vector<uint8_t> pixels;
    if (drawable) pixels = Pixels(in, width, height);
    // A size with no pixels to go with it is refused, or written as an empty image.
    if (drawable || width <= 0 || height <= 0) WriteBoth(pixels, width, height, drawable);
    return 0;
}
