// Script text of a script the engine has loaded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/engine.h"

namespace vyx::tool::text {

// The text of `vys`, loaded into `e`, whose records end at `end`: the stored
// records with the words as the engine holds them, and any bytes after them.
std::string PrintScript(std::span<const uint8_t> vys, const Engine& e, size_t end);

}  // namespace vyx::tool::text
