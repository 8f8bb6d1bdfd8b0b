#include "compositor.h"

#include "engine.h"

namespace vyx {

// Placeholder until the compositor lands.
void SetBlendFromWords(Engine&, int32_t*, int) {}
void CompositeBuffer(Engine&, const uint8_t*) {}
void PixelToHsv(Hsv&) {}
void HsvToPixel(Hsv&) {}

}  // namespace vyx
