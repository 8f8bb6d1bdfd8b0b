// The ".vys" bytes of parsed script text.
#pragma once
#include <cstdint>
#include <vector>

#include "parsed_script.h"
#include "script_text.h"

namespace vyx::tool::text {

// The script's bytes, checked by loading them in the engine, the judge of
// what a valid script is; mistakes are thrown as TextError.
std::vector<uint8_t> BuildScript(const ScriptText& s, const ImageFiles& files);

}  // namespace vyx::tool::text
