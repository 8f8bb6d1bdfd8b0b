// Script text of a script the engine has loaded.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "engine/script_format.h"
#include "engine/vyx.hpp"

namespace vyx::tool::text {

// The text of `vys`, whose header is `header`, loaded into `engine`: the
// stored records with the words as the engine holds them, and any bytes
// after them.
std::string PrintScript(std::span<const uint8_t> vys, const ScriptHeader& header, const api::Engine& engine);

}  // namespace vyx::tool::text
