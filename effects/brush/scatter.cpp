#include "../../engine/engine.h"
#include "../effects.h"

namespace vyx {

// Placeholder until the brush walks, dots, trees and mesh land.
void BrushWalks(Engine&, int32_t*) {}
void BrushDots(Engine&, int32_t*) {}
void BrushTrees(Engine&, int32_t*) {}
void BrushMesh(Engine&, int32_t*) {}

}  // namespace vyx
