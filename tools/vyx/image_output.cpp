#include "image_output.h"

#include <spng.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/vyx.h"
#include "files.h"
#include "input_files.h"
#include "library_messages.h"

namespace vyx::tool {
namespace {

// zlib level 3 encodes a 2048 x 2048 render three times faster than the
// default 6, for files about a tenth larger.
constexpr int kPngCompressionLevel = 3;

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

std::string Lowercase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::vector<uint8_t> ToRgb(const Image& image) {
    std::vector<uint8_t> rgb(image.pixels.size() / 4 * 3);
    for (size_t i = 0, o = 0; i < image.pixels.size(); i += 4, o += 3) {
        rgb[o] = image.pixels[i + 2];
        rgb[o + 1] = image.pixels[i + 1];
        rgb[o + 2] = image.pixels[i];
    }
    return rgb;
}

// The system's reason (a full disk, say) if the writer left one, else the
// library's own words.
std::string WriteFailure(int err, const LibraryMessages& messages) {
    if (err != 0) return std::string(" (") + std::strerror(err) + ")";
    return messages.Empty() ? "" : " (" + messages.Joined() + ")";
}

// Writes the file `name` with the library's JPEG or BMP writer. A writer
// that had something to say is not trusted with the file.
bool SaveWithLibrary(ImageFormat format, const std::string& name, const Image& image, std::string& error) {
    const auto save = format == ImageFormat::kJpeg ? VYX_SaveJPGImage : VYX_SaveBMPImage;
    LibraryMessages messages;
    errno = 0;
    const bool saved = save(name.c_str(), image.pixels.data(), image.width, image.height);
    const int err = errno;
    if (saved && messages.Empty()) return true;
    return error = "cannot write the file" + WriteFailure(saved ? 0 : err, messages), false;
}

}  // namespace

std::optional<ImageFormat> FormatNamed(std::string_view name) {
    const std::string n = Lowercase(name);
    if (n == "png") return ImageFormat::kPng;
    if (n == "jpg" || n == "jpeg") return ImageFormat::kJpeg;
    if (n == "bmp") return ImageFormat::kBmp;
    return std::nullopt;
}

bool FormatOfOutput(const std::string& path, ImageFormat& format, std::string& error) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension.empty() || extension == ".") {
        format = ImageFormat::kPng;
        return true;
    }
    const auto named = FormatNamed(std::string_view(extension).substr(1));
    if (!named) {
        return error = path + ": unknown image file type '" + extension + "' (use .png, .jpg, .jpeg or .bmp)", false;
    }
    format = *named;
    return true;
}

std::string_view ExtensionOf(ImageFormat format) {
    switch (format) {
        case ImageFormat::kJpeg: return ".jpg";
        case ImageFormat::kBmp: return ".bmp";
        case ImageFormat::kPng: break;
    }
    return ".png";
}

bool EncodePng(const Image& image, std::vector<uint8_t>& png, std::string& error) {
    const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return error = "out of memory", false;
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, kPngCompressionLevel);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(image.width);
    ihdr.height = static_cast<uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx.get(), &ihdr);
    const std::vector<uint8_t> rgb = ToRgb(image);
    int err = spng_encode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t length = 0;
    void* buffer = err ? nullptr : spng_get_png_buffer(ctx.get(), &length, &err);
    if (!buffer) return error = std::string("cannot encode PNG (") + spng_strerror(err) + ")", false;
    png.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    std::free(buffer);
    return true;
}

namespace {

// The library's writers take a file name and replace the file: for a
// stream, the file is one in memory, read back once they are done.
bool EncodeThroughLibrary(ImageFormat format, const Image& image, std::vector<uint8_t>& bytes, std::string& error) {
    const int fd = memfd_create("vyx-image", MFD_CLOEXEC);
    if (fd < 0) return error = std::string("cannot encode the image (") + std::strerror(errno) + ")", false;
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    const bool saved = SaveWithLibrary(format, name, image, error);
    const off_t size = saved ? lseek(fd, 0, SEEK_END) : -1;
    bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
    const bool read = size > 0 && pread(fd, bytes.data(), bytes.size(), 0) == size;
    close(fd);
    if (saved && !read) error = "cannot encode the image (" + std::string(std::strerror(errno)) + ")";
    return saved && read;
}

bool WriteToStream(const std::string& path, ImageFormat format, const Image& image, std::string& error) {
    std::vector<uint8_t> bytes;
    const bool encoded = format == ImageFormat::kPng ? EncodePng(image, bytes, error)
                                                     : EncodeThroughLibrary(format, image, bytes, error);
    return encoded && WriteOutputFile(path, bytes, error);
}

}  // namespace

bool WriteImageFile(const std::string& path, ImageFormat format, const Image& image, std::string& error) {
    if (IsStreamOutput(path)) return WriteToStream(path, format, image, error);
    if (format == ImageFormat::kPng) {
        std::vector<uint8_t> png;
        if (!EncodePng(image, png, error)) return error = path + ": " + error, false;
        return WriteFileAtomically(path, png, error);
    }
    return WriteThroughTemporary(
        path,
        [&](const std::string& temporary, std::string& why) {
            if (SaveWithLibrary(format, temporary, image, why)) return true;
            why = path + ": " + why;
            return false;
        },
        error);
}

}  // namespace vyx::tool
