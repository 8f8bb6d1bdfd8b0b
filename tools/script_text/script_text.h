// Script text: a readable form of ".vys" scripts that compiles to the exact
// bytes and back. docs/script-text.md describes the format.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image.h"

namespace vyx::tool {

// The image files a text names (for image records): relative names are
// looked up under `baseDir` and decoded by `read`, which returns false with
// a reason that names the file.
struct ImageFiles {
    std::string baseDir;
    std::function<bool(const std::string& path, Image& image, std::string& error)> read;
};

// Compiles script text to ".vys" bytes. Errors read "NAME:LINE: what".
bool CompileScriptText(std::string_view text, const std::string& sourceName, const ImageFiles& files,
                       std::vector<uint8_t>& vys, std::string& error);

// The text of a script the engine loads; compiling it gives back the same
// bytes. False, with the engine's reason, for anything it does not load.
bool DumpScriptText(std::span<const uint8_t> vys, std::string& text, std::string& error);

}  // namespace vyx::tool
