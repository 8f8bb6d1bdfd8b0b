// The ".vys" bytes of parsed script text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "parsed_script.h"
#include "script_text.h"

namespace vyx::tool::text {

// The script's bytes, checked by loading them as the engine does; mistakes
// are thrown as TextError.
std::vector<uint8_t> BuildScript(const ScriptText& s, const ImageFiles& files);

// The engine is the judge of what a valid script is: true when it loads
// `vys` into `e`, with `end` where its loader stopped reading.
bool EngineLoads(std::span<const uint8_t> vys, Engine& e, size_t& end);

}  // namespace vyx::tool::text
