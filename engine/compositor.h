// Blending whole buffers with the 18 blend modes, and the HSV conversions.
#pragma once
#include <cstdint>

namespace vyx {

struct Engine;

// The compositor inputs an effect sets just before it blends.
struct Blend {
    int32_t opacity = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t mode = 0;
};

// Reads the four consecutive words opacity, x offset, y offset, blend mode
// starting at `opacityWord`, clamps both offsets into the image (writing them
// back into the record) and makes them the engine's compositor inputs.
void SetBlendFromWords(Engine& e, int32_t* words, int opacityWord);

// Blends `source` onto the canvas with the engine's compositor inputs.
// With a null source the canvas is blended onto e.compositeTarget instead.
void CompositeBuffer(Engine& e, const uint8_t* source);

// HSV work values: c0, c1, c2 are a pixel's blue, green and red bytes.
struct Hsv {
    int32_t c0 = 0, c1 = 0, c2 = 0;
    float v = 0, s = 0, h = 0;
};

void PixelToHsv(Hsv& hsv);
void HsvToPixel(Hsv& hsv);

}  // namespace vyx
