// The kinds whose code is noise_octaves.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in noise_octaves.cpp.
void NoiseOctaves(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

inline constexpr WordInfo kNoiseOctavesWords[] = {
    Seed(3),
    Red(4),
    Green(5),
    Blue(6),
    Opacity(7),
    XOffset(8),
    YOffset(9),
    Blending(10),
    Choice(11, "colour-mode", "0 = random channels, other = one random darkening of the level colour per node", 0,
           kNodeColour),
    Choice(12, "interpolation", "0 = linear, 2 = bicubic, other = cosine", 1, kInterpolation),
};
inline constexpr KindDeclaration kNoiseOctaves{
    .id = 55,
    .name = "noise-octaves",
    .family = kBrushFamily,
    .summary = "octaves of value noise added up",
    .words = kNoiseOctavesWords,
};

}  // namespace vyx::kinds
