// Small helpers several transform effects share.
#pragma once
#include <cstdint>

#include "../../engine/engine.h"

namespace vyx {

// Bytes 0-2 of a pixel word; the fourth byte lies outside.
constexpr uint32_t kColourMask = 0x00FFFFFF;

// A canvas and scratch A with at least one pixel.
inline bool HasBuffers(const Engine& e) { return e.canvas && e.scratchA && e.width > 0 && e.height > 0; }

}  // namespace vyx
