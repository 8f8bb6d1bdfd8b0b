#include "../../engine/engine.h"
#include "../effects.h"

namespace vyx {

// Placeholder until the brush shapes land.
void BrushStrokes(Engine&, int32_t*) {}
void BrushCircles(Engine&, int32_t*) {}
void BrushRectangles(Engine&, int32_t*) {}
void BrushCurves(Engine&, int32_t*) {}

}  // namespace vyx
