// The kinds whose code is height.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in height.cpp.
void HeightExtrude(Engine& e, Step& step);
void LightRelief(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// HeightExtrude raises a divisor below 1 to 1 and takes column height as the channel sum divided
// by it. With the default 16, white (sum 765) rises 47 rows. A nonzero source word whose word-5
// layer is missing leaves the canvas unchanged.
inline constexpr WordInfo kHeightExtrudeWords[] = {
    Word(3, "divisor", "height divisor: column height = (B + G + R) / word 3, at least 1", WordUnit::None, 16),
    Choice(4, "source", "0 = the pixel's own colour, other = layer buffer word 5", 0, kHeightSource),
    Layer(5, "layer buffer holding the heights, from 0"),
};
inline constexpr KindDeclaration kHeightExtrude{
    .id = 22,
    .name = "height-extrude",
    .family = kFilterFamily,
    .summary = "raises pixels as columns by their brightness",
    .words = kHeightExtrudeWords,
};

// LightRelief raises depth to at least 1 and uses 1530 / depth as the normal's vertical part,
// which is 191 at the default 8. Spread is clamped from 0 up to the largest value whose height map
// fits in scratch A, so a negative word acts as 0.
inline constexpr WordInfo kLightReliefWords[] = {
    Word(3, "depth", "depth: the normal's vertical part is 1530 / word 3, at least 1", WordUnit::None, 8),
    Word(4, "azimuth", "light azimuth", WordUnit::Degrees, 45),
    Word(5, "elevation", "light elevation", WordUnit::Degrees, 100),
    Choice(6, "source", "0 = the canvas, other = layer buffer word 8", 0, kHeightSource),
    Word(7, "spread", "gradient spread, small and not negative", WordUnit::None, 1),
    Layer(8, "layer buffer holding the heights, from 0"),
};
inline constexpr KindDeclaration kLightRelief{
    .id = 23,
    .name = "light-relief",
    .family = kFilterFamily,
    .summary = "lights the picture as a relief from one direction",
    .words = kLightReliefWords,
};

}  // namespace vyx::kinds
