// The `vyx` tool's photo reader on arbitrary files: a file it accepts gives
// pixels of a size it names, with a fourth byte of 0 unless a 32-bit BMP
// stores one; a file it refuses says why. JPEG files go through the tool's
// rules (refused or kept when damaged, turned upright by their EXIF
// orientation); their decoder itself is the JPEG target's.
#include <cstdlib>
#include <string>

#include "fuzz/memory_file.h"
#include "image_input.h"

namespace {

const vyxfuzz::MemoryFile* input = nullptr;

// Photos up to 2048 x 2048: a header that claims more is refused before
// anything is reserved for it.
constexpr uint64_t kFuzzMaxPixels = uint64_t{1} << 22;

void Require(bool condition) {
    if (!condition) std::abort();
}

bool IsJpeg(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 0xFF && data[1] == 0xD8; }
bool IsBmp(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

void RequireWholePixels(const vyx::tool::Image& image, bool fourthBytesZero) {
    Require(image.width > 0 && image.height > 0);
    Require(image.pixels.size() == static_cast<size_t>(image.width) * image.height * 4);
    if (!fourthBytesZero) return;
    for (size_t i = 3; i < image.pixels.size(); i += 4) Require(image.pixels[i] == 0);
}

// Both ways a damaged JPEG may be treated; only a kept one may warn.
void ReadJpeg() {
    for (const bool allowDamaged : {false, true}) {
        const vyx::tool::PhotoRules rules{kFuzzMaxPixels, allowDamaged, true};
        vyx::tool::Image image;
        std::string warning, error;
        if (!vyx::tool::ReadPhoto(input->path(), rules, image, warning, error)) {
            Require(!error.empty());
            continue;
        }
        Require(allowDamaged || warning.empty());
        RequireWholePixels(image, true);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader takes a file name.
    input = new vyxfuzz::MemoryFile("vyx-photo-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Require(input->Write(data, size));
    if (IsJpeg(data, size)) {
        ReadJpeg();
        return 0;
    }
    vyx::tool::Image image;
    std::string error;
    if (!vyx::tool::ReadImageFile(input->path(), image, error)) {
        Require(!error.empty());
        return 0;
    }
    RequireWholePixels(image, !IsBmp(data, size));
    return 0;
}
