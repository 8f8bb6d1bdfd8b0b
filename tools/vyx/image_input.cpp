#include "image_input.h"

#include <spng.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "engine/script_format.h"
#include "engine/vyx.h"
#include "input_files.h"
#include "script_session.h"

namespace vyx::tool {
namespace {

constexpr uint32_t kBitfields = 3;
// Ancillary chunks (text, profiles) beyond this size are refused, not held.
constexpr size_t kPngChunkLimit = size_t{64} << 20;
// Deflate turns at most 258 bytes into 2 bits, so n bytes of PNG hold at
// most 1032 n bytes of pixel data.
constexpr uint64_t kDeflateMaxRatio = 1032;
constexpr uint16_t kExifOrientationTag = 0x0112;
constexpr uint16_t kExifShort = 3;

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

uint32_t BigEndian16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
uint32_t BigEndian32(const uint8_t* p) { return BigEndian16(p) << 16 | BigEndian16(p + 2); }

constexpr std::string_view kUnreadable = "cannot read the file";

// A photo file holds fewer bytes per pixel than this (a 16-bit RGBA PNG
// stored uncompressed needs 8, a JPEG of noise at quality 100 about 10),
// besides its metadata.
constexpr uint64_t kPhotoBytesPerPixel = 16;

ByteLimit PhotoLimit(const PhotoRules& rules) {
    const uint64_t most = (UINT64_MAX - kPngChunkLimit) / kPhotoBytesPerPixel;
    const uint64_t bytes = std::min(rules.maxPixels, most) * kPhotoBytesPerPixel + kPngChunkLimit;
    return {bytes, "photos of at most " + std::to_string(rules.maxPixels) + " pixels (--max-pixels)"};
}

// Sizes are checked before anything is allocated for the pixels.
bool CheckPhotoSize(int64_t width, int64_t height, const PhotoRules& rules, std::string& error) {
    const std::string size = SizeText(width, height);
    if (width < 1 || height < 1) return error = "bad image size " + size, false;
    if (height > kMaxHeight) {
        return error = "the height limit is " + std::to_string(kMaxHeight) + " pixels and this image is " + size,
               false;
    }
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > rules.maxPixels) {
        return error = size + " is " + std::to_string(pixels) + " pixels, more than the limit of " +
                       std::to_string(rules.maxPixels) + " (--max-pixels)",
               false;
    }
    if (!IsUsableImageSize(width, height)) return error = size + " is too large for the engine", false;
    return true;
}

// Allocation as the last step of the size checks: the pixels are zeroed.
void AllocatePixels(Image& image, int32_t width, int32_t height) {
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
}

// 32-bit bitfields are accepted only with the usual B, G, R byte order.
// The masks follow a 40-byte info header and sit at the same place in the
// longer ones.
bool HasPlainMasks(const std::vector<uint8_t>& file) {
    const size_t masks = 14 + 40;
    if (file.size() < masks + 12) return false;
    return U32(file, masks) == 0xFF0000 && U32(file, masks + 4) == 0xFF00 && U32(file, masks + 8) == 0xFF;
}

bool DecodeBmp(const std::vector<uint8_t>& file, const PhotoRules& rules, Image& image, std::string& error) {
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
    if (!CheckPhotoSize(width, height, rules, error)) return false;
    const size_t rowBytes = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    if (pixelOffset > file.size() || rowBytes * height > file.size() - pixelOffset) {
        return error = "truncated BMP pixel data", false;
    }
    AllocatePixels(image, width, height);
    const size_t step = bits / 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = file.data() + pixelOffset + rowBytes * (topDown ? y : height - 1 - y);
        uint8_t* dst = image.pixels.data() + static_cast<size_t>(y) * width * 4;
        for (int32_t x = 0; x < width; ++x) std::memcpy(dst + x * 4, src + x * step, step);
    }
    return true;
}

bool IsFrameMarker(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsStandaloneMarker(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

// Calls visit(marker, segment, length) for each marker segment before the
// first scan.
template <typename Visit>
void ForEachJpegSegment(const std::vector<uint8_t>& file, Visit visit) {
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const uint8_t marker = file[at + 1];
        if (marker == 0xFF || IsStandaloneMarker(marker)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return;
        const size_t length = BigEndian16(&file[at + 2]);
        if (length < 2 || at + 2 + length > file.size()) return;
        visit(marker, file.data() + at + 4, length - 2);
        at += 2 + length;
    }
}

int JpegComponents(const std::vector<uint8_t>& file) {
    int components = 0;
    ForEachJpegSegment(file, [&](uint8_t marker, const uint8_t* segment, size_t length) {
        if (IsFrameMarker(marker) && length >= 6) components = segment[5];
    });
    return components;
}

// The orientation entry of the first image directory of an EXIF block (a
// TIFF header in either byte order); 1 when absent or malformed.
int ExifOrientation(const uint8_t* tiff, size_t length) {
    if (length < 8) return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    const auto u16 = [&](size_t at) {
        return little ? uint32_t{tiff[at]} | uint32_t{tiff[at + 1]} << 8 : BigEndian16(tiff + at);
    };
    const auto u32 = [&](size_t at) { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
    if (u16(2) != 42) return 1;
    const size_t directory = u32(4);
    if (directory > length - 2) return 1;
    const size_t entries = u16(directory);
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + 12 * i;
        if (entry + 12 > length) return 1;
        if (u16(entry) != kExifOrientationTag) continue;
        const uint32_t value = u16(entry + 8);
        return u16(entry + 2) == kExifShort && value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

// The EXIF orientation (1 .. 8) in a JPEG's markers; 1 when there is none.
int JpegOrientation(const std::vector<uint8_t>& file) {
    static constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    constexpr uint8_t kApp1 = 0xE1;
    int orientation = 1;
    bool seen = false;
    ForEachJpegSegment(file, [&](uint8_t marker, const uint8_t* segment, size_t length) {
        if (seen || marker != kApp1 || length < 6 || std::memcmp(segment, kExifHeader, 6) != 0) return;
        seen = true;
        orientation = ExifOrientation(segment + 6, length - 6);
    });
    return orientation;
}

struct EngineFree {
    void operator()(vyx_engine* engine) const { vyx_engine_free(engine); }
};

// Frees the pixels of an image the library decoded.
struct ImageFree {
    void operator()(vyx_image* image) const { vyx_image_free(image); }
};

// The JPEG library's messages of one decode, in order.
class JpegMessages {
public:
    explicit JpegMessages(vyx_engine* engine) { vyx_engine_set_message_hook(engine, &JpegMessages::Collect, this); }
    bool Empty() const { return joined_.empty(); }
    const std::string& Joined() const { return joined_; }

private:
    static void Collect(const char*, const char* text, void* context) {
        std::string& joined = static_cast<JpegMessages*>(context)->joined_;
        joined += (joined.empty() ? "" : "; ") + std::string(text);
    }

    std::string joined_;
};

// Why a decode failed, in the library's own words where it gave any. A file
// refused at its first damage cannot be told from one the library cannot
// read at all: both are damaged.
std::string JpegFailure(int status, vyx_engine* engine, const JpegMessages& messages, const PhotoRules& rules,
                        int32_t width, int32_t height) {
    const std::string text = messages.Empty() ? vyx_engine_last_error(engine) : messages.Joined();
    if (status == VYX_STATUS_OUT_OF_MEMORY || text.starts_with("Insufficient memory")) {
        return "not enough memory to decode the image (" + SizeText(width, height) + ")";
    }
    if (!rules.allowDamaged) return "damaged JPEG: " + text;
    return "cannot decode the JPEG file" + (text.empty() ? "" : " (" + text + ")");
}

// Decoded from the bytes already read. Unless damaged photos are allowed,
// the decoder stops at the first damage, so that a small file claiming a
// huge size never costs what it claims.
bool DecodeJpeg(const std::vector<uint8_t>& file, const PhotoRules& rules, Image& image, std::string& warning,
                std::string& error) {
    if (JpegComponents(file) == 4) return error = "CMYK JPEG files are not supported", false;
    const std::unique_ptr<vyx_engine, EngineFree> engine(vyx_engine_new());
    if (!engine) throw std::bad_alloc();
    JpegMessages messages(engine.get());
    int32_t width = 0, height = 0;
    if (vyx_jpeg_size(file.data(), file.size(), &width, &height) != VYX_STATUS_OK) {
        // Decoding says why.
        vyx_image none{};
        const std::unique_ptr<vyx_image, ImageFree> owned(&none);
        vyx_engine_decode_jpeg(engine.get(), file.data(), file.size(), VYX_JPEG_STOP_AT_DAMAGE, &none);
        return error = "cannot read the JPEG header" + (messages.Empty() ? "" : " (" + messages.Joined() + ")"),
               false;
    }
    if (!CheckPhotoSize(width, height, rules, error)) return false;
    const int orientation = rules.autoOrient ? JpegOrientation(file) : 1;
    if (orientation >= 5 && !CheckPhotoSize(height, width, rules, error)) return error += " when turned upright", false;
    vyx_image decoded{};
    const std::unique_ptr<vyx_image, ImageFree> owned(&decoded);
    const uint32_t flags = rules.allowDamaged ? 0 : VYX_JPEG_STOP_AT_DAMAGE;
    const int status = vyx_engine_decode_jpeg(engine.get(), file.data(), file.size(), flags, &decoded);
    if (status != VYX_STATUS_OK) {
        return error = JpegFailure(status, engine.get(), messages, rules, width, height), false;
    }
    // The fourth bytes are zero, as for the other formats.
    const auto* pixels = static_cast<const uint8_t*>(decoded.pixels);
    image.width = decoded.width;
    image.height = decoded.height;
    image.pixels.assign(pixels, pixels + static_cast<size_t>(decoded.width) * decoded.height * 4);
    // With damage allowed, the library warns once and fills in what it could
    // not read.
    if (!messages.Empty()) warning = "damaged JPEG, used as far as it decoded: " + messages.Joined();
    TurnUpright(image, orientation);
    return true;
}

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

uint64_t PngChannels(uint8_t colourType) {
    switch (colourType) {
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return 4;
        default: return 1;
    }
}

// Filter bytes and row padding only add to this.
uint64_t PngPixelBytesAtLeast(const spng_ihdr& ihdr) {
    const uint64_t bits = uint64_t{ihdr.width} * ihdr.height * PngChannels(ihdr.color_type) * ihdr.bit_depth;
    return bits / 8;
}

// The bytes of compressed image data (IDAT chunks) the file holds: only
// they decompress to pixels, whatever other chunks add to its size.
uint64_t PngImageDataBytes(const std::vector<uint8_t>& file) {
    // Each chunk: length (4), type (4), data, CRC (4); the first follows the
    // 8-byte signature.
    uint64_t total = 0;
    for (size_t at = 8; file.size() - at >= 8;) {
        const uint64_t length = BigEndian32(&file[at]);
        const uint64_t held = std::min<uint64_t>(length, file.size() - at - 8);
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) total += held;
        if (held + 4 > file.size() - at - 8) break;
        at += static_cast<size_t>(length) + 12;
    }
    return total;
}

bool DecodePng(const std::vector<uint8_t>& file, const PhotoRules& rules, Image& image, std::string& error) {
    const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
    if (!ctx) return error = "out of memory", false;
    spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_set_chunk_limits(ctx.get(), kPngChunkLimit, kPngChunkLimit);
    spng_set_png_buffer(ctx.get(), file.data(), file.size());
    spng_ihdr ihdr{};
    int err = spng_get_ihdr(ctx.get(), &ihdr);
    if (err) return error = std::string("bad PNG header (") + spng_strerror(err) + ")", false;
    if (!CheckPhotoSize(ihdr.width, ihdr.height, rules, error)) return false;
    const uint64_t compressed = PngImageDataBytes(file);
    if (PngPixelBytesAtLeast(ihdr) > kDeflateMaxRatio * compressed) {
        return error = "cut short or corrupt PNG: " + std::to_string(compressed) + " bytes of image data cannot hold " +
                       SizeText(ihdr.width, ihdr.height) + " pixels",
               false;
    }
    image.width = static_cast<int32_t>(ihdr.width);
    image.height = static_cast<int32_t>(ihdr.height);
    size_t bytes = 0;
    err = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &bytes);
    std::vector<uint8_t> rgba(err ? 0 : bytes);
    if (!err) err = spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (err) return error = std::string("cannot decode the PNG file (") + spng_strerror(err) + ")", false;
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

bool DecodePhoto(const std::vector<uint8_t>& file, const PhotoRules& rules, Image& image,
                 std::string& warning, std::string& error) {
    const bool bmp = file.size() >= 2 && file[0] == 'B' && file[1] == 'M';
    const bool jpeg = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8;
    if (IsPng(file)) return DecodePng(file, rules, image, error);
    if (bmp) return DecodeBmp(file, rules, image, error);
    if (jpeg) return DecodeJpeg(file, rules, image, warning, error);
    return error = "not a PNG, JPEG or BMP file", false;
}

// Where (x, y) of the upright image comes from in an image of w x h stored
// with EXIF orientation `orientation`.
std::pair<int32_t, int32_t> StoredPosition(int orientation, int32_t x, int32_t y, int32_t w, int32_t h) {
    switch (orientation) {
        case 2: return {w - 1 - x, y};
        case 3: return {w - 1 - x, h - 1 - y};
        case 4: return {x, h - 1 - y};
        case 5: return {y, x};
        case 6: return {y, h - 1 - x};
        case 7: return {w - 1 - y, h - 1 - x};
        case 8: return {w - 1 - y, x};
        default: return {x, y};
    }
}

}  // namespace

void TurnUpright(Image& image, int orientation) {
    if (orientation <= 1 || orientation > 8) return;
    const int32_t w = image.width, h = image.height;
    const bool swaps = orientation >= 5;
    Image upright{swaps ? h : w, swaps ? w : h, std::vector<uint8_t>(image.pixels.size())};
    for (int32_t y = 0; y < upright.height; ++y) {
        for (int32_t x = 0; x < upright.width; ++x) {
            const auto [sx, sy] = StoredPosition(orientation, x, y, w, h);
            std::memcpy(&upright.pixels[(static_cast<size_t>(y) * upright.width + x) * 4],
                        &image.pixels[(static_cast<size_t>(sy) * w + sx) * 4], 4);
        }
    }
    image = std::move(upright);
}

bool ReadPhoto(const std::string& path, const PhotoRules& rules, Image& image, std::string& warning,
               std::string& error) {
    try {
        std::vector<uint8_t> file;
        if (!ReadInputFile(path, PhotoLimit(rules), file, error)) {
            return error = std::string(kUnreadable) + " (" + error + ")", false;
        }
        return DecodePhoto(file, rules, image, warning, error);
    } catch (const std::bad_alloc&) {
        const std::string size = image.width > 0 ? " (" + SizeText(image.width, image.height) + ")" : "";
        image = Image{};
        return error = "not enough memory to decode the image" + size, false;
    }
}

bool DecodeImageFile(const std::string& path, Image& image, std::string& error) {
    std::string warning;
    return ReadPhoto(path, PhotoRules{}, image, warning, error);
}

bool ReadImageFile(const std::string& path, Image& image, std::string& error) {
    std::string why;
    if (DecodeImageFile(path, image, why)) return true;
    error = why.starts_with(kUnreadable) ? "cannot read image '" + path + "'" + why.substr(kUnreadable.size())
                                         : "image '" + path + "': " + why;
    return false;
}

}  // namespace vyx::tool
