// The kinds whose code is plasma.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in plasma.cpp.
void PlasmaClouds(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// Labels for the grey word's choices; plasma.cpp treats any non-zero value as grey, and only 0
// draws the random palette, which takes extra random draws.
inline constexpr WordValue kPlasmaColour[] = {{0, "random palette"}, {1, "grey"}};

// plasma.cpp finds its words by these names through WordIndex, so renaming one breaks it; the
// three levels are clamped to 0..523 there before picking a scale row.
inline constexpr WordInfo kPlasmaCloudsWords[] = {
    Seed(3),
    Word(4, "roughness", "displacement per pixel of edge length", WordUnit::None, 50),
    Word(5, "red", "red level, row of the scale table 0..523 (256 = unchanged)", WordUnit::None, 255),
    Word(6, "green", "green level, as red", WordUnit::None, 255),
    Word(7, "blue", "blue level, as red", WordUnit::None, 255),
    Opacity(8),
    XOffset(9),
    YOffset(10),
    Blending(11),
    Choice(12, "grey", "0 = colour through a random palette, other = grey", 1, kPlasmaColour),
};
inline constexpr KindDeclaration kPlasmaClouds{
    .id = 5,
    .name = "plasma-clouds",
    .family = kBrushFamily,
    .summary = "plasma clouds, grey or coloured through a random palette",
    .words = kPlasmaCloudsWords,
};

}  // namespace vyx::kinds
