// Small helpers several transform effects share.
#pragma once
#include <cstdint>

#include "../../engine/engine.h"

namespace vyx {

// A canvas and scratch A with at least one pixel.
inline bool HasBuffers(const Engine& e) { return e.canvas && e.scratchA && e.width > 0 && e.height > 0; }

}  // namespace vyx
