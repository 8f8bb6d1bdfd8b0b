// The tool's PNG writer: 8-bit RGB, rows filtered one by one, compressed in
// strips of rows on every core and joined into one zlib stream, handed on
// in order as the strips are done.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files.h"
#include "image.h"

namespace vyx::tool {

// How hard to compress. kDefault: the best of five row filters, then each
// strip run-length coded where its filtered rows are mostly runs, Huffman
// coded alone where they are not. kFast: the Paeth filter alone, so less
// work for files as small within 0.1 % on a rendered texture (the filters
// are cheap next to the compression, so the saving is small). kSmall: each
// strip coded both ways, and with zlib's search for repeats where it is
// mostly runs, and the smallest kept: never larger than kDefault, a third
// smaller on some smooth images, for up to twice the compression time.
enum class PngLevel { kFast, kDefault, kSmall };

// A PNG of the pixels' first three bytes, handed to `sink` in order as it is
// made: at most a few strips per core are held at any time. False with a
// reason when memory runs out; false with no reason when the sink refused.
bool WritePng(const PixelRows& image, PngLevel level, const ByteSink& sink, std::string& error);

// The same PNG in memory.
bool EncodePngStrips(const Image& image, PngLevel level, std::vector<uint8_t>& png, std::string& error);

}  // namespace vyx::tool
