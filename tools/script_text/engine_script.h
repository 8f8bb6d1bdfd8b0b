// Scripts as the engine loads them, read through the library's C interface:
// the engine judges what a valid script is, and holds its records.
#pragma once
#include <cstdint>
#include <span>

#include "engine/script_format.h"
#include "engine/vyx.hpp"

namespace vyx::tool {

// Loads `vys` into `engine` and gives its header as words; throws
// api::Error with the engine's reason when the engine does not load it.
ScriptHeader LoadScriptBytes(api::Engine& engine, std::span<const uint8_t> vys);

}  // namespace vyx::tool
