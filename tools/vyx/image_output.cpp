/*
 * Picks an output format from a format name or a file extension and writes pixels to a file or to
 * a stream in that format. PNG is encoded by the strip encoder straight into a byte sink. JPEG and
 * BMP go through the library's writers, which only take a file name. For a stream they write into
 * an in-memory file that is then copied to the sink; for a path they write into a temporary file.
 * Each library save runs inside a LibraryMessages scope, and any message it collects turns the
 * save into a failure.
 */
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
    // `err` is non-zero only for a save that returned false, because the caller passes 0 for a
    // save that succeeded but left messages.
    if (err != 0) return std::string(" (") + std::strerror(err) + ")";
    return messages.Empty() ? "" : " (" + messages.Joined() + ")";
}

// Writes the file `name` with the library's JPEG or BMP writer. A writer
// that had something to say is not trusted with the file.
bool SaveWithLibrary(ImageFormat format, const std::string& name, const PixelRows& image, std::string& error) {
    const auto save = format == ImageFormat::kJpeg ? VYX_SaveJPGImage : VYX_SaveBMPImage;
    LibraryMessages messages;
    // Cleared so that an errno left over from an earlier call is not reported as this write's
    // reason.
    errno = 0;
    const bool saved = save(name.c_str(), image.pixels, image.width, image.height);
    // Read at once, before building strings or ending the message scope can change errno.
    const int err = errno;
    if (saved && messages.Empty()) return true;
    // A save that returned true but left messages lands here with err 0, so its reason is the
    // library's joined messages.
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
    // For "photo." the extension is "." itself, which is treated like no extension and gives PNG.
    if (extension.empty() || extension == ".") {
        format = ImageFormat::kPng;
        return true;
    }
    // substr(1) drops the dot. FormatNamed lowercases, so ".JPG" and ".Jpeg" both give kJpeg.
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
        // kPng falls through to the shared return, and so does any value outside the enum.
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
// stream, the file is one in memory, copied to the stream once they are done.
bool WriteThroughLibrary(ImageFormat format, const PixelRows& image, const ByteSink& sink, std::string& error) {
    // The /proc/self/fd path built next lets the library open this memory file by name, as if it
    // were an ordinary file.
    const int fd = memfd_create("vyx-image", MFD_CLOEXEC);
    if (fd < 0) return error = std::string("cannot encode the image (") + std::strerror(errno) + ")", false;
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    bool done = SaveWithLibrary(format, name, image, error);
    std::vector<uint8_t> piece(size_t{1} << 20);
    // Copies the memory file to the sink in 1 MiB pieces by offset. The loop runs only if the save
    // succeeded, and stops when the sink refuses a piece.
    for (off_t at = 0; done;) {
        const ssize_t n = pread(fd, piece.data(), piece.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = "cannot encode the image (" + std::string(std::strerror(errno)) + ")";
        if (n <= 0) {
            // End of file counts as success only after at least one byte was copied, so a writer
            // that produced an empty file makes the call return false.
            done = n == 0 && at > 0;
            break;
        }
        done = sink({piece.data(), static_cast<size_t>(n)});
        at += n;
    }
    // Closed on every path, including a failed save, which also releases the memory file.
    close(fd);
    return done;
}

bool EncodeTo(ImageFormat format, const PixelRows& image, PngLevel level, const ByteSink& sink, std::string& error) {
    if (format == ImageFormat::kPng) return WritePng(image, level, sink, error);
    return WriteThroughLibrary(format, image, sink, error);
}

}  // namespace

bool WriteImageFile(const std::string& path, ImageFormat format, const PixelRows& image, std::string& error,
                    PngLevel level) {
    // The path is prefixed only when there is a reason; a failure with an empty reason is passed
    // on unchanged.
    const auto produce = [&](const ByteSink& sink, std::string& why) {
        if (EncodeTo(format, image, level, sink, why)) return true;
        if (!why.empty()) why = path + ": " + why;
        return false;
    };
    if (IsStreamOutput(path)) return WriteOutputStream(path, produce, error);
    // PNG goes through the sink-based atomic writer. The other formats need a file name, so they
    // are saved under a temporary name that WriteThroughTemporary supplies.
    if (format == ImageFormat::kPng) return WriteFileAtomically(path, produce, error);
    return WriteThroughTemporary(
        path,
        [&](const std::string& temporary, std::string& why) {
            if (SaveWithLibrary(format, temporary, image, why)) return true;
            why = path + ": " + why;
            return false;
        },
        error);
}

bool WriteImageFile(const std::string& path, ImageFormat format, const Image& image, std::string& error,
                    PngLevel level) {
    // Wraps the Image as a PixelRows view of its own pixel buffer, so the pixels are not copied
    // before writing.
    return WriteImageFile(path, format, PixelRows{image.pixels.data(), image.width, image.height}, error, level);
}

}  // namespace vyx::tool
