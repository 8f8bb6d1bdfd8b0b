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

// How hard to compress. On a rendered texture, kFast (one filter) is a
// little quicker than kDefault for files the same size within 0.1 %;
// kSmall, which keeps the smallest of three ways of compressing each strip,
// is about three times slower for files 2 % smaller. No level is ever
// larger than kDefault's file by more than its headers.
enum class PngLevel { kFast, kDefault, kSmall };

// Rows of 4-byte pixels (blue, green, red, unused), top to bottom, in
// memory someone else owns: the engine's canvas, say.
struct PixelRows {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// A PNG of the pixels' first three bytes, handed to `sink` in order as it is
// made: at most a few strips per core are held at any time. False with a
// reason when memory runs out; false with no reason when the sink refused.
bool WritePng(const PixelRows& image, PngLevel level, const ByteSink& sink, std::string& error);

// The same PNG in memory.
bool EncodePngStrips(const Image& image, PngLevel level, std::vector<uint8_t>& png, std::string& error);

}  // namespace vyx::tool
