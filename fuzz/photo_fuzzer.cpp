// The `vyx` tool's photo reader on arbitrary PNG and BMP files: a file it
// accepts gives pixels of the size it names, with a fourth byte of 0 unless a
// 32-bit BMP stores one; a file it refuses says why. JPEG files are the JPEG
// target's.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "image_input.h"

namespace {

int memoryFile = -1;
std::string memoryFilePath;

void Require(bool condition) {
    if (!condition) std::abort();
}

// The reader takes a file name: the input goes into an in-memory file.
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

bool IsJpeg(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 0xFF && data[1] == 0xD8; }
bool IsBmp(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    memoryFile = memfd_create("vyx-photo-fuzz", 0);
    if (memoryFile < 0) std::abort();
    memoryFilePath = "/proc/self/fd/" + std::to_string(memoryFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (IsJpeg(data, size)) return 0;
    Require(WriteInput(data, size));
    vyx::tool::Image image;
    std::string error;
    if (!vyx::tool::ReadImageFile(memoryFilePath, image, error)) {
        Require(!error.empty());
        return 0;
    }
    Require(image.width > 0 && image.height > 0);
    Require(image.pixels.size() == static_cast<size_t>(image.width) * image.height * 4);
    if (IsBmp(data, size)) return 0;
    for (size_t i = 3; i < image.pixels.size(); i += 4) Require(image.pixels[i] == 0);
    return 0;
}
