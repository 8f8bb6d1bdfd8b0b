// Image files the tool writes, chosen by file extension: PNG (lossless; also
// for a name without an extension), JPEG and BMP through the library's own
// writers. Every file is written whole or not at all (files.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image_input.h"
#include "png_writer.h"

namespace vyx::tool {

enum class ImageFormat { kPng, kJpeg, kBmp };

// The format a format name ("png", "jpg", "jpeg", "bmp") names.
std::optional<ImageFormat> FormatNamed(std::string_view name);
// The format of an output file from its extension; a name without one is PNG.
// False with a reason for any other extension.
bool FormatOfOutput(const std::string& path, ImageFormat& format, std::string& error);
// The usual extension, with its dot.
std::string_view ExtensionOf(ImageFormat format);

// 8-bit RGB PNG of the pixels' first three bytes.
bool EncodePng(const Image& image, std::vector<uint8_t>& png, std::string& error,
               PngLevel level = PngLevel::kDefault);
// The level names of --png-level, "fast", "default" and "small".
std::optional<PngLevel> PngLevelNamed(std::string_view name);

// `level` is used only for PNG. The encoders read the rows as they go and
// write the file as they make it: no copy of the image is made.
bool WriteImageFile(const std::string& path, ImageFormat format, const PixelRows& image, std::string& error,
                    PngLevel level = PngLevel::kDefault);
bool WriteImageFile(const std::string& path, ImageFormat format, const Image& image, std::string& error,
                    PngLevel level = PngLevel::kDefault);

}  // namespace vyx::tool
