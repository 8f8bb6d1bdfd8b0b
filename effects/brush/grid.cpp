#include "../../engine/engine.h"
#include "../effects.h"

namespace vyx {

// Placeholder until the grid patterns land.
void GridPatterns(Engine&, int32_t*) {}

}  // namespace vyx
