// Small pieces the filters share: the grey value of a pixel and passes paid
// from the run's work budget.
#pragma once
#include <cstdint>

#include "../../engine/engine.h"

namespace vyx {

// The weighted grey of bytes 0-2, 0 .. 254.
inline int32_t Grey(const LookupTables& t, uint8_t b, uint8_t g, uint8_t r) {
    return t.greyBlue[b] + t.greyGreen[g] + t.greyRed[r];
}

inline int32_t Grey(const LookupTables& t, uint32_t pixel) {
    return Grey(t, pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF);
}

// Runs `pass` up to `passes` times (none when 0 or negative), paying
// `workPerPass` before each. A pass the budget cannot pay is not run, nor
// any after it, and the cut is noted; a pass returning false (it changed
// nothing, so no later one would) ends the run early.
template <class Pass>
void RepeatPaidPasses(Engine& e, int32_t passes, int64_t workPerPass, Pass pass) {
    for (int32_t k = 0; k < passes && PayWork(e, workPerPass); ++k) {
        if (!pass()) break;
    }
}

}  // namespace vyx
