// The `vyx` tool's photo reader on arbitrary PNG and BMP files: a file it
// accepts gives pixels of the size it names, with a fourth byte of 0 unless a
// 32-bit BMP stores one; a file it refuses says why. JPEG files are the JPEG
// target's.
#include <cstdlib>
#include <string>

#include "fuzz/memory_file.h"
#include "image_input.h"

namespace {

const vyxfuzz::MemoryFile* input = nullptr;

void Require(bool condition) {
    if (!condition) std::abort();
}

bool IsJpeg(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 0xFF && data[1] == 0xD8; }
bool IsBmp(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader takes a file name.
    input = new vyxfuzz::MemoryFile("vyx-photo-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (IsJpeg(data, size)) return 0;
    Require(input->Write(data, size));
    vyx::tool::Image image;
    std::string error;
    if (!vyx::tool::ReadImageFile(input->path(), image, error)) {
        Require(!error.empty());
        return 0;
    }
    Require(image.width > 0 && image.height > 0);
    Require(image.pixels.size() == static_cast<size_t>(image.width) * image.height * 4);
    if (IsBmp(data, size)) return 0;
    for (size_t i = 3; i < image.pixels.size(); i += 4) Require(image.pixels[i] == 0);
    return 0;
}
