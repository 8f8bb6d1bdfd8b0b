#include "image_output.h"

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
#include "png_writer.h"

namespace vyx::tool {
namespace {

std::string Lowercase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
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

bool EncodePng(const Image& image, std::vector<uint8_t>& png, std::string& error, PngLevel level) {
    return EncodePngStrips(image, level, png, error);
}

std::optional<PngLevel> PngLevelNamed(std::string_view name) {
    if (name == "fast") return PngLevel::kFast;
    if (name == "default") return PngLevel::kDefault;
    if (name == "small") return PngLevel::kSmall;
    return std::nullopt;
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

bool WriteToStream(const std::string& path, ImageFormat format, const Image& image, std::string& error,
                   PngLevel level) {
    std::vector<uint8_t> bytes;
    const bool encoded = format == ImageFormat::kPng ? EncodePng(image, bytes, error, level)
                                                     : EncodeThroughLibrary(format, image, bytes, error);
    return encoded && WriteOutputFile(path, bytes, error);
}

}  // namespace

bool WriteImageFile(const std::string& path, ImageFormat format, const Image& image, std::string& error,
                    PngLevel level) {
    if (IsStreamOutput(path)) return WriteToStream(path, format, image, error, level);
    if (format == ImageFormat::kPng) {
        std::vector<uint8_t> png;
        if (!EncodePng(image, png, error, level)) return error = path + ": " + error, false;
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
