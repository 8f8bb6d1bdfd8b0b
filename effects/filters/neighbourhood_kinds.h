// The kinds whose code is neighbourhood.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in neighbourhood.cpp.
void EdgeBrighten(Engine& e, Step& step);
void Dilate(Engine& e, Step& step);
void Erode(Engine& e, Step& step);
void Emboss(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// Words are numbered from 3, as in every word list in these headers. Gain is counted in tenths,
// and dx and dy, the offset of the pixel each one is compared with, carry UpTo limits tied to the
// image width and height.
inline constexpr WordInfo kEdgeBrightenWords[] = {
    Word(3, "gain", "gain in tenths", WordUnit::None, 25),
    Word(4, "dx", "x offset of the compared pixel", WordUnit::Pixels, 0, UpTo(Side::Width, 1, -1)),
    Word(5, "dy", "y offset of the compared pixel", WordUnit::Pixels, 0, UpTo(Side::Height, 1, -1)),
};
inline constexpr KindDeclaration kEdgeBrighten{
    .id = 19,
    .name = "edge-brighten",
    .family = kFilterFamily,
    .summary = "brightens where a pixel differs from another nearby",
    .words = kEdgeBrightenWords,
};

// Dilate and erode each declare one word, passes, in arrays of their own with the same content. By
// its description, a passes value of 0 leaves the picture unchanged.
inline constexpr WordInfo kDilateWords[] = {Word(3, "passes", "passes (0 does nothing)", WordUnit::None, 1)};
inline constexpr KindDeclaration kDilate{
    .id = 25,
    .name = "dilate",
    .family = kFilterFamily,
    .summary = "spreads bright pixels into their neighbours",
    .words = kDilateWords,
};

inline constexpr WordInfo kErodeWords[] = {Word(3, "passes", "passes (0 does nothing)", WordUnit::None, 1)};
inline constexpr KindDeclaration kErode{
    .id = 26,
    .name = "erode",
    .family = kFilterFamily,
    .summary = "spreads dark pixels into their neighbours",
    .words = kErodeWords,
};

// Level is the relief a flat area gets, strength multiplies the diagonal difference, and distance
// sets how far away the diagonal neighbour lies. Unlike edge-brighten's offsets, distance has no
// UpTo limit.
inline constexpr WordInfo kEmbossWords[] = {
    Word(3, "level", "relief value of a flat area", WordUnit::Level, 128),
    Word(4, "strength", "multiplier of the difference", WordUnit::None, 1),
    Word(5, "distance", "offset of the diagonal neighbour", WordUnit::Pixels, 1),
};
inline constexpr KindDeclaration kEmboss{
    .id = 27,
    .name = "emboss",
    .family = kFilterFamily,
    .summary = "an embossed relief from diagonal differences",
    .words = kEmbossWords,
};

}  // namespace vyx::kinds
