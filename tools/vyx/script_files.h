// The compiler's file forms, as `vyx compile` and `vyx dump` use them. "-"
// is standard input or standard output.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vyx::tool {

// Compiles the text file at `textPath`, whose image files are read from its
// folder (the current one for standard input), to `outPath`, written whole
// or not at all. An output that is one of the files read is refused unless
// `inPlace`.
bool CompileScriptFile(const std::string& textPath, const std::string& outPath, std::string& error,
                       bool inPlace = false);
// The text of the script file at `vysPath`, written to `outPath` (standard
// output for "-"); an output that is the script itself is refused unless
// `inPlace`.
bool DumpScriptFile(const std::string& vysPath, const std::string& outPath, std::string& error,
                    bool inPlace = false);

// True when `bytes` start as a compiled script does.
bool IsCompiledScript(std::span<const uint8_t> bytes);
// True when `bytes` hold no control byte but white space.
bool LooksLikeText(std::span<const uint8_t> bytes);
// Why `bytes` are no script text (a compiled script, a photo, other binary
// data), or empty when they read as text. Refusing them up front keeps their
// bytes out of the compiler's messages.
std::string WhyNotScriptText(std::span<const uint8_t> bytes);
// For a file `path` that failed to load as a script: how to compile it when
// it reads as script text, else empty.
std::string CompileHint(std::span<const uint8_t> bytes, const std::string& path);

}  // namespace vyx::tool
