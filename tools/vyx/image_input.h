// Image files the tool reads (photos, and images that scripts embed): PNG,
// 24- or 32-bit BMP, and JPEG through the library's own reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace vyx::tool {

// Generous, yet a tiny file whose header claims more is refused before
// gigabytes are reserved for it.
constexpr uint64_t kDefaultMaxPixels = uint64_t{1} << 28;

// What a photo may be, and how it is turned before a script runs.
struct PhotoRules {
    uint64_t maxPixels = kDefaultMaxPixels;
    // A JPEG whose decoder warned (cut short, corrupt data) is used as far as
    // it decoded, with a warning, instead of failing.
    bool allowDamaged = false;
    // A JPEG is turned upright by its EXIF orientation, as viewers show it.
    bool autoOrient = false;
};

// Reads a PNG, BMP or JPEG file, recognised by its first bytes; the fourth
// byte of each pixel is 0 unless a 32-bit BMP stores one. False with a
// reason in `error`; a photo used in spite of damage says so in `warning`.
bool ReadPhoto(const std::string& path, const PhotoRules& rules, Image& image, std::string& warning,
               std::string& error);
// The same by the default rules, with the file named in `error`.
bool ReadImageFile(const std::string& path, Image& image, std::string& error);
// The same with only the reason in `error`, for callers that name the file.
bool DecodeImageFile(const std::string& path, Image& image, std::string& error);

// Turns the pixels as EXIF orientation `orientation` says a viewer shows them.
void TurnUpright(Image& image, int orientation);

}  // namespace vyx::tool
