#include "image_input.h"

#include <spng.h>

#include <cstring>
#include <memory>

#include "engine/engine.h"
#include "engine/loader.h"
#include "engine/vyx.h"

namespace vyx::tool {
namespace {

constexpr uint32_t kBitfields = 3;
// Ancillary chunks (text, profiles) beyond this size are refused, not held.
constexpr size_t kPngChunkLimit = size_t{64} << 20;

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

// Deflate packs at most 1032 bytes into one, so the file's size bounds the
// image a PNG can hold: a few bytes naming a huge image are refused before
// a buffer of its size is allocated.
constexpr uint64_t kDeflateMaxRatio = 1032;

bool FileMayHoldImage(const spng_ihdr& ihdr, size_t fileBytes) {
    uint64_t channels = 1;  // greyscale and palette indices
    if (ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR) channels = 3;
    if (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) channels = 2;
    if (ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) channels = 4;
    const uint64_t imageBits = uint64_t{ihdr.width} * ihdr.height * channels * ihdr.bit_depth;
    return imageBits / 8 <= fileBytes * kDeflateMaxRatio;
}

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

bool DecodePng(const std::vector<uint8_t>& file, Image& image, std::string& error) {
    const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
    if (!ctx) return error = "out of memory", false;
    spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_set_chunk_limits(ctx.get(), kPngChunkLimit, kPngChunkLimit);
    spng_set_png_buffer(ctx.get(), file.data(), file.size());
    spng_ihdr ihdr{};
    int err = spng_get_ihdr(ctx.get(), &ihdr);
    if (err) return error = std::string("bad PNG header (") + spng_strerror(err) + ")", false;
    if (!IsUsableImageSize(ihdr.width, ihdr.height)) {
        return error =
                   "PNG size " + std::to_string(ihdr.width) + " x " + std::to_string(ihdr.height) + " is not usable",
               false;
    }
    if (!FileMayHoldImage(ihdr, file.size())) return error = "truncated PNG image data", false;
    size_t bytes = 0;
    err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes);
    std::vector<uint8_t> rgba(err ? 0 : bytes);
    if (!err) err = spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (err) return error = std::string("cannot decode the PNG file (") + spng_strerror(err) + ")", false;
    image.width = static_cast<int32_t>(ihdr.width);
    image.height = static_cast<int32_t>(ihdr.height);
    image.pixels.assign(rgba.size(), 0);
    // Alpha is dropped: the engine's fourth byte is not transparency.
    for (size_t i = 0; i < rgba.size(); i += 4) {
        image.pixels[i] = rgba[i + 2];
        image.pixels[i + 1] = rgba[i + 1];
        image.pixels[i + 2] = rgba[i];
    }
    return true;
}

bool IsPng(const std::vector<uint8_t>& file) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return file.size() >= 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

}  // namespace

bool DecodeImageFile(const std::string& path, Image& image, std::string& error) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path.c_str(), file)) return error = "cannot read the file", false;
    const bool bmp = file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
    const bool jpeg = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8;
    if (IsPng(file)) return DecodePng(file, image, error);
    if (bmp) return DecodeBmp(file, image, error);
    if (jpeg) return DecodeJpeg(path, image, error);
    return error = "not a PNG, JPEG or BMP file", false;
}

bool ReadImageFile(const std::string& path, Image& image, std::string& error) {
    std::string why;
    if (DecodeImageFile(path, image, why)) return true;
    error = why == "cannot read the file" ? "cannot read image '" + path + "'" : "image '" + path + "': " + why;
    return false;
}

}  // namespace vyx::tool
