// The compiler's file forms, as `vyx compile` and `vyx dump` use them. "-"
// is standard input or standard output.
#pragma once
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

}  // namespace vyx::tool
