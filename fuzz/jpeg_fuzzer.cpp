// VYX_GetJPGImageDimensions and VYX_LoadJPGImage on arbitrary bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/vyx.h"

namespace {

// Pixels the fuzzer may make the decoder fill: larger frames are only sized.
constexpr int64_t kMaxDecodedPixels = int64_t{1} << 16;
constexpr uint8_t kUntouched = 0xA5;

int memoryFile = -1;
std::string memoryFilePath;

// The exports read files by name: the input goes into an in-memory file.
bool WriteInput(const uint8_t* data, size_t size) {
    if (ftruncate(memoryFile, 0) != 0) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(memoryFile, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    memoryFile = memfd_create("vyx-jpeg-fuzz", 0);
    if (memoryFile < 0) std::abort();
    memoryFilePath = "/proc/self/fd/" + std::to_string(memoryFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteInput(data, size)) std::abort();
    int32_t width = 0, height = 0;
    if (!VYX_GetJPGImageDimensions(memoryFilePath.c_str(), &width, &height)) return 0;
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxDecodedPixels) return 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, kUntouched);
    if (!VYX_LoadJPGImage(memoryFilePath.c_str(), pixels.data())) return 0;
    // The decoder writes blue, green and red, never the fourth byte.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != kUntouched) std::abort();
    }
    return 0;
}
