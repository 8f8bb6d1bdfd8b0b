// The kinds whose code is blur.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in blur.cpp.
void MedianDenoise(Engine& e, Step& step);
void MotionBlur(Engine& e, Step& step);
void SoftBlur(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// The values the soft-blur mode choice names; as its word text says, only 1 selects box and any
// other value gives gaussian.
inline constexpr WordValue kBlurModes[] = {{0, "gaussian"}, {1, "box"}};

inline constexpr WordInfo kMedianDenoiseWords[] = {Unread(3, 0)};
inline constexpr KindDeclaration kMedianDenoise{
    .id = 36,
    .name = "median-denoise",
    .family = kTransformFamily,
    .summary = "removes noise with the median of each neighbourhood",
    .words = kMedianDenoiseWords,
};

// Half-length is half the sample count, so the default of 5 gives 10 samples along the line. The
// default angle of 90 gives horizontal streaks.
inline constexpr WordInfo kMotionBlurWords[] = {
    Word(3, "half-length", "half the number of samples along the line", WordUnit::Pixels, 5, UpTo(Side::MinSide, 2)),
    Word(4, "angle", "0 = vertical streaks, 90 = horizontal", WordUnit::Degrees, 90),
};
inline constexpr KindDeclaration kMotionBlur{
    .id = 46,
    .name = "motion-blur",
    .family = kTransformFamily,
    .summary = "averages along a line at an angle",
    .words = kMotionBlurWords,
};

// With the default radius of 1, each pass averages 2 x 1 + 2 = 4 pixels. Strength only shapes the
// gaussian bell, and mode defaults to 1, which is box, so the defaults ignore strength.
inline constexpr WordInfo kSoftBlurWords[] = {
    Word(3, "radius", "each pass averages 2 x radius + 2 pixels", WordUnit::Pixels, 1),
    Word(4, "strength", "gaussian strength: larger narrows the bell", WordUnit::Percent, 50),
    Choice(5, "mode", "1 = box, other = gaussian", 1, kBlurModes),
};
inline constexpr KindDeclaration kSoftBlur{
    .id = 57,
    .name = "soft-blur",
    .family = kTransformFamily,
    .summary = "a box or gaussian blur",
    .words = kSoftBlurWords,
};

}  // namespace vyx::kinds
