// The kinds whose code is overlays.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in overlays.cpp.
void GlowSpots(Engine& e, Step& step);
void BlockNoise(Engine& e, Step& step);
void WavePattern(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

inline constexpr WordValue kSpotColour[] = {{0, "random tint"}, {1, "level colour"}};
// Any value but 0 draws one t and scales each level by t / 256, so a t of 128 turns a level of 200
// into 100. A value of 0 draws each channel on its own.
inline constexpr WordValue kBlockColour[] = {{0, "random channels"}, {1, "brightened level colour"}};

// Red to blending must sit at the same positions in all three overlays, and seed and colour-mode
// at the same positions in glow-spots and block-noise, since one index found by name serves them
// all. A spot's side is RandomBelow(size-range) plus min-size plus 1.
inline constexpr WordInfo kGlowSpotsWords[] = {
    Seed(3),
    Word(4, "count", "number of spots", WordUnit::None, 50),
    Word(5, "size-range", "random part of the spot size", WordUnit::Pixels, 40, UpTo(kLargerSide, 1, -1)),
    Word(6, "min-size", "smallest spot size", WordUnit::Pixels, 0, UpTo(kLargerSide, 1, -1)),
    Red(7),
    Green(8),
    Blue(9),
    Opacity(10),
    XOffset(11),
    YOffset(12),
    Blending(13),
    Choice(14, "colour-mode", "0 = a random tint per spot, other = the level colour", 0, kSpotColour),
};
inline constexpr KindDeclaration kGlowSpots{
    .id = 20,
    .name = "glow-spots",
    .family = kFilterFamily,
    .summary = "soft glowing spots at random places",
    .words = kGlowSpotsWords,
};

// Block sides are clamped and then raised to at least 1. The soft-passes softening passes run over
// the filled blocks.
inline constexpr WordInfo kBlockNoiseWords[] = {
    Seed(3),
    Word(4, "block-width", "block width", WordUnit::Pixels, 1, UpTo(Side::Width)),
    Word(5, "block-height", "block height", WordUnit::Pixels, 1, UpTo(Side::Height)),
    Word(6, "soft-passes", "softening passes", WordUnit::None, 0),
    Red(7),
    Green(8),
    Blue(9),
    Opacity(10),
    XOffset(11),
    YOffset(12),
    Blending(13),
    Choice(14, "colour-mode", "0 = random channels, other = one random brightness of the level colour", 0,
           kBlockColour),
};
inline constexpr KindDeclaration kBlockNoise{
    .id = 21,
    .name = "block-noise",
    .family = kFilterFamily,
    .summary = "blocks of random colour, optionally softened",
    .words = kBlockNoiseWords,
};

// Row y gets row-amplitude times (1 + sin), and the columns use cos instead. With height 100, one
// y-wave and amplitude 128, row 25 gets 256. A pixel is the clamped mean of its row and column
// values.
inline constexpr WordInfo kWavePatternWords[] = {
    Word(3, "y-waves", "waves down the height", WordUnit::None, 1),
    Word(4, "x-waves", "waves across the width", WordUnit::None, 1),
    Word(5, "row-amplitude", "row amplitude", WordUnit::None, 128),
    Word(6, "column-amplitude", "column amplitude", WordUnit::None, 128),
    Red(7),
    Green(8),
    Blue(9),
    Opacity(10),
    XOffset(11),
    YOffset(12),
    Blending(13),
};
inline constexpr KindDeclaration kWavePattern{
    .id = 24,
    .name = "wave-pattern",
    .family = kFilterFamily,
    .summary = "crossing sine waves of one colour",
    .words = kWavePatternWords,
};

}  // namespace vyx::kinds
