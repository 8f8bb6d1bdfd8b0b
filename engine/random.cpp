#include "random.h"

#include "engine.h"

namespace vyx {

// Placeholder until the generators land.
void SeedRandom(Engine&, int32_t) {}
int32_t RandomBelow(Engine&, int32_t) { return 0; }
double RandomUnit(Engine&) { return 0.0; }

}  // namespace vyx
