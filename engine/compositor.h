// Blending whole buffers with the 18 blend modes, and the HSV conversions.
#pragma once
#include <cstdint>

#include "hsv.h"

namespace vyx {

struct Engine;

// How one buffer is blended onto another: built by an effect from four of
// its words and its record's tileable flag, then handed to a composite call.
struct Blend {
    int32_t opacity = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t mode = 0;
    bool tileable = false;  // offsets wrap around the image instead of clipping
};

// Blends `source` onto the canvas.
void CompositeOntoCanvas(Engine& e, const Blend& blend, const uint8_t* source);
// Blends the canvas onto `destination`.
void CompositeCanvasOnto(Engine& e, const Blend& blend, uint8_t* destination);

}  // namespace vyx
