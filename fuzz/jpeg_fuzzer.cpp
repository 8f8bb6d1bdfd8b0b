// VYX_GetJPGImageDimensions and VYX_LoadJPGImage on arbitrary bytes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/vyx.h"
#include "fuzz/memory_file.h"

namespace {

// Pixels the fuzzer may make the decoder fill: larger frames are only sized.
constexpr int64_t kMaxDecodedPixels = int64_t{1} << 16;
constexpr uint8_t kUntouched = 0xA5;

const vyxfuzz::MemoryFile* input = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The exports read files by name.
    input = new vyxfuzz::MemoryFile("vyx-jpeg-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!input->Write(data, size)) std::abort();
    int32_t width = 0, height = 0;
    if (!VYX_GetJPGImageDimensions(input->path().c_str(), &width, &height)) return 0;
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxDecodedPixels) return 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, kUntouched);
    if (!VYX_LoadJPGImage(input->path().c_str(), pixels.data())) return 0;
    // The decoder writes blue, green and red, never the fourth byte.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != kUntouched) std::abort();
    }
    return 0;
}
