#include "image_input.h"

#include <cstring>

#include "engine/engine.h"
#include "engine/loader.h"
#include "engine/vyx.h"

namespace vyx::tool {
namespace {

constexpr uint32_t kBitfields = 3;

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// 32-bit bitfields are accepted only with the usual B, G, R byte order.
// The masks follow a 40-byte info header and sit at the same place in the
// longer ones.
bool HasPlainMasks(const std::vector<uint8_t>& file) {
    const size_t masks = 14 + 40;
    if (file.size() < masks + 12) return false;
    return U32(file, masks) == 0xFF0000 && U32(file, masks + 4) == 0xFF00 && U32(file, masks + 8) == 0xFF;
}

bool DecodeBmp(const std::vector<uint8_t>& file, Image& image, std::string& error) {
    if (file.size() < 54) return error = "truncated BMP header", false;
    const uint32_t pixelOffset = U32(file, 10), infoSize = U32(file, 14);
    const int32_t width = static_cast<int32_t>(U32(file, 18));
    const int32_t rawHeight = static_cast<int32_t>(U32(file, 22));
    const uint16_t bits = U16(file, 28);
    const uint32_t compression = U32(file, 30);
    if (infoSize < 40) return error = "unsupported BMP header", false;
    if (bits != 24 && bits != 32) return error = "only 24- and 32-bit BMP files are supported", false;
    if (compression != 0 && !(compression == kBitfields && bits == 32 && HasPlainMasks(file))) {
        return error = "compressed BMP files are not supported", false;
    }
    if (rawHeight == INT32_MIN) return error = "bad BMP size", false;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (!IsUsableImageSize(width, height)) return error = "bad BMP size", false;
    const size_t rowBytes = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    if (pixelOffset > file.size() || rowBytes * height > file.size() - pixelOffset) {
        return error = "truncated BMP pixel data", false;
    }
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    const size_t step = bits / 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = file.data() + pixelOffset + rowBytes * (topDown ? y : height - 1 - y);
        uint8_t* dst = image.pixels.data() + static_cast<size_t>(y) * width * 4;
        for (int32_t x = 0; x < width; ++x) std::memcpy(dst + x * 4, src + x * step, step);
    }
    return true;
}

bool DecodeJpeg(const std::string& path, Image& image, std::string& error) {
    int32_t width = 0, height = 0;
    if (!VYX_GetJPGImageDimensions(path.c_str(), &width, &height) || !IsUsableImageSize(width, height)) {
        return error = "cannot read the JPEG file", false;
    }
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    if (!VYX_LoadJPGImage(path.c_str(), image.pixels.data())) return error = "cannot decode the JPEG file", false;
    return true;
}

}  // namespace

bool ReadImageFile(const std::string& path, Image& image, std::string& error) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path.c_str(), file)) return error = "cannot read image '" + path + "'", false;
    const bool bmp = file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
    const bool jpeg = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8;
    std::string why = "not a BMP or JPEG file";
    const bool ok = bmp ? DecodeBmp(file, image, why) : jpeg && DecodeJpeg(path, image, why);
    if (!ok) error = "image '" + path + "': " + why;
    return ok;
}

}  // namespace vyx::tool
