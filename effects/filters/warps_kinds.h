// The kinds whose code is warps.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in warps.cpp.
void SineWarp(Engine& e, Step& step);
void BrightnessWarp(Engine& e, Step& step);
void Ripple(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// SineWarp clamps both amplitudes and both phases to these bounds before reading them. The column
// period is width / (2 * x-waves), so at the default of 2 the cosine angle runs from 0 to 4 pi
// across a row: two full waves of vertical shift. An edges value of 1 wraps and any other value
// clamps.
inline constexpr WordInfo kSineWarpWords[] = {
    Word(3, "x-amplitude", "horizontal amplitude", WordUnit::Pixels, 32, UpTo(Side::Width)),
    Word(4, "y-amplitude", "vertical amplitude", WordUnit::Pixels, 32, UpTo(Side::Height)),
    Word(5, "x-waves", "waves across the width (move pixels vertically)", WordUnit::None, 2),
    Word(6, "y-waves", "waves down the height (move pixels horizontally)", WordUnit::None, 2),
    Word(7, "x-phase", "horizontal phase", WordUnit::Pixels, 0, UpTo(Side::Width, 1, -1)),
    Word(8, "y-phase", "vertical phase", WordUnit::Pixels, 0, UpTo(Side::Height, 1, -1)),
    Choice(9, "edges", "1 = wrap around the edges, other = clamp", 1, kEdgeModes),
};
inline constexpr KindDeclaration kSineWarp{
    .id = 13,
    .name = "sine-warp",
    .family = kFilterFamily,
    .summary = "moves pixels along sine waves",
    .words = kSineWarpWords,
};

// Amplitudes are lowered to half the side. The angle is grey * pi / (129 - divisor): at a divisor
// of 16, grey 113 gives pi, meaning no horizontal shift and the full negative vertical one. A
// divisor of 129 gives angle 0. If the layer lookup yields null, the effect returns before paying
// or copying.
inline constexpr WordInfo kBrightnessWarpWords[] = {
    Word(3, "x-amplitude", "horizontal amplitude", WordUnit::Pixels, 32, UpTo(Side::Width, 2)),
    Word(4, "y-amplitude", "vertical amplitude", WordUnit::Pixels, 32, UpTo(Side::Height, 2)),
    Word(5, "x-divisor", "horizontal angle divisor", WordUnit::None, 16),
    Word(6, "y-divisor", "vertical angle divisor", WordUnit::None, 16),
    Choice(7, "edges", "1 = wrap around the edges, other = clamp", 1, kEdgeModes),
    Layer(8, "layer buffer holding the brightness map, from 0"),
};
inline constexpr KindDeclaration kBrightnessWarp{
    .id = 14,
    .name = "brightness-warp",
    .family = kFilterFamily,
    .summary = "moves pixels by the brightness of a layer buffer",
    .words = kBrightnessWarpWords,
};

// Ripple clamps none of these words. The default amplitude of 255 offsets positions by 255/16 = 15
// and shifts them by up to 255/32, about 8 pixels. A frequency of 32 gives 0.125 radians per pixel
// of radius, and the phase is converted from degrees to radians.
inline constexpr WordInfo kRippleWords[] = {
    Word(3, "amplitude", "amplitude", WordUnit::None, 255),
    Word(4, "frequency", "frequency", WordUnit::None, 32),
    Choice(5, "edges", "1 = wrap around the edges, other = clamp", 1, kEdgeModes),
    Word(6, "phase", "phase", WordUnit::Degrees, 0),
};
inline constexpr KindDeclaration kRipple{
    .id = 16,
    .name = "ripple",
    .family = kFilterFamily,
    .summary = "moves pixels in ripples",
    .words = kRippleWords,
};

}  // namespace vyx::kinds
