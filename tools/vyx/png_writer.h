// The tool's PNG writer: 8-bit RGB, rows filtered one by one, compressed in
// strips of rows on every core and joined into one zlib stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace vyx::tool {

// How hard to compress (zlib levels 1, 3 and 6): on a rendered texture,
// kFast is about a third quicker than kDefault for files 7 % larger, kSmall
// three times slower for files 9 % smaller.
enum class PngLevel { kFast, kDefault, kSmall };

// A PNG of the pixels' first three bytes (stored blue, green, red). False
// with a reason when memory runs out.
bool EncodePngStrips(const Image& image, PngLevel level, std::vector<uint8_t>& png, std::string& error);

}  // namespace vyx::tool
