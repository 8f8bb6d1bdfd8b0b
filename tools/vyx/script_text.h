// Script text: a readable form of ".vys" scripts that compiles to the exact
// bytes and back. docs/script-text.md describes the format.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"

namespace vyx::tool {

// Compiles script text to ".vys" bytes. Errors read "NAME:LINE: what";
// image files are looked up relative to `baseDir`.
bool CompileScriptText(std::string_view text, const std::string& sourceName, const std::string& baseDir,
                       std::vector<uint8_t>& vys, std::string& error);

// The text of a script the engine loads; compiling it gives back the same
// bytes. False for anything the engine's loader rejects.
bool DumpScriptText(std::span<const uint8_t> vys, std::string& text, std::string& error);

// File forms of the two. Output files are written whole or not at all.
bool CompileScriptFile(const std::string& textPath, const std::string& outPath, std::string& error);
bool DumpScriptFile(const std::string& vysPath, std::string& text, std::string& error);

}  // namespace vyx::tool
