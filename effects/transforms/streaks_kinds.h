// The kinds whose code is streaks.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in streaks.cpp.
void ColourStreaks(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// ColourStreaks tests fade only against 0, so any non-zero word, not just 1, draws rising lines.
inline constexpr WordValue kFade[] = {{0, "solid"}, {1, "rising from black"}};
// Random angles are taken only when the word is 0; any other value puts every line at word 6.
inline constexpr WordValue kAngleMode[] = {{0, "random"}, {1, "fixed"}};

// With density 20 on a 100 x 100 image, 20 * 10000 / 100 = 2000 lines are tried. The default
// length of 0 gives lines of no steps, which draw nothing.
inline constexpr WordInfo kColourStreaksWords[] = {
    Seed(3),
    Word(4, "density", "lines per 100 pixels of the image", WordUnit::None, 20),
    Word(5, "length", "line length", WordUnit::Pixels, 0, UpTo(kLargerSide, 1, -1)),
    Word(6, "angle", "added to every line's angle", WordUnit::Degrees, 0),
    Choice(7, "fade", "0 = solid lines, other = lines rising from black", 0, kFade),
    Word(8, "source", "0 = a copy of the canvas, n = layer buffer n - 1", WordUnit::None, 0),
    Choice(9, "angle-mode", "0 = a random angle per line plus word 6, other = every line at word 6", 0, kAngleMode),
};
inline constexpr KindDeclaration kColourStreaks{
    .id = 56,
    .name = "colour-streaks",
    .family = kTransformFamily,
    .summary = "lines coloured from the picture at random places",
    .words = kColourStreaksWords,
};

}  // namespace vyx::kinds
