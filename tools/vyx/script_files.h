// The compiler's file forms, as `vyx compile` and `vyx dump` use them.
#pragma once
#include <string>

namespace vyx::tool {

// Compiles the text file at `textPath`, whose image files are read from its
// folder, to `outPath`, written whole or not at all.
bool CompileScriptFile(const std::string& textPath, const std::string& outPath, std::string& error);
// The text of the script file at `vysPath`.
bool DumpScriptFile(const std::string& vysPath, std::string& text, std::string& error);

}  // namespace vyx::tool
