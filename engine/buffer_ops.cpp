#include "../effects/effects.h"
#include "engine.h"

namespace vyx {

// Placeholder until the buffer operations land.
void ClearCanvas(Engine&, int32_t*) {}
void StoreCanvasInLayer(Engine&, int32_t*) {}
void CompositeLayerOntoCanvas(Engine&, int32_t*) {}
void HsvScale(Engine&, int32_t*) {}
void CompositeCanvasOntoLayer(Engine&, int32_t*) {}
void SwapCanvasAndLayer(Engine&, int32_t*) {}

}  // namespace vyx
