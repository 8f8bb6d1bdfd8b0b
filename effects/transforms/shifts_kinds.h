// The kinds whose code is shifts.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in shifts.cpp.
void ImageShift(Engine& e, Step& step);
// Shares the Engine and Step signature of the other four effects here; each one reads its settings
// from the step's words as laid out in the matching table below.
void NoiseWarp(Engine& e, Step& step);
void Mirror(Engine& e, Step& step);
void ChannelShift(Engine& e, Step& step);
void SeamlessEdges(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// Each entry gives the word number in the record, its name, help text, unit and default, with a
// range bound last where one is given. Both offsets start at 0 and are bounded by kXOffset and
// kYOffset.
inline constexpr WordInfo kImageShiftWords[] = {
    Word(3, "x", "the picture moves left by this", WordUnit::Pixels, 0, kXOffset),
    Word(4, "y", "the picture moves up by this", WordUnit::Pixels, 0, kYOffset),
};
// Ids in this file are not consecutive: 38, 39, 41, 44 and 52.
inline constexpr KindDeclaration kImageShift{
    .id = 38,
    .name = "image-shift",
    .family = kTransformFamily,
    .summary = "shifts the picture by whole pixels, wrapping around",
    .words = kImageShiftWords,
};

// The seed takes word 3. The range defaults to 64 pixels with an upper bound from kLargerSide.
// Smoothing has no range bound; by its own text, a value of 0 or less means no passes.
inline constexpr WordInfo kNoiseWarpWords[] = {
    Seed(3),
    Word(4, "range", "displacement range", WordUnit::Pixels, 64, UpTo(kLargerSide, 1, -1)),
    Word(5, "smoothing", "smoothing passes (0 or less: none)", WordUnit::None, 2),
};
inline constexpr KindDeclaration kNoiseWarp{
    .id = 39,
    .name = "noise-warp",
    .family = kTransformFamily,
    .summary = "moves pixels by smoothed random offsets",
    .words = kNoiseWarpWords,
};

// Two yes-or-no choices, each defaulting to 0, so a fresh step has both unset.
inline constexpr WordInfo kMirrorWords[] = {
    Choice(3, "left-right", "1 = mirror left-right", 0, kYesNo),
    Choice(4, "top-bottom", "1 = mirror top-bottom", 0, kYesNo),
};
inline constexpr KindDeclaration kMirror{
    .id = 41,
    .name = "mirror",
    .family = kTransformFamily,
    .summary = "mirrors the picture left-right, top-bottom or both",
    .words = kMirrorWords,
};

// Six offsets in x-then-y pairs for red, green and blue at words 3 to 8. Each has the same default
// and bounds as image-shift's two offsets.
inline constexpr WordInfo kChannelShiftWords[] = {
    Word(3, "red-x", "red moves left by this", WordUnit::Pixels, 0, kXOffset),
    Word(4, "red-y", "red moves up by this", WordUnit::Pixels, 0, kYOffset),
    Word(5, "green-x", "green moves left by this", WordUnit::Pixels, 0, kXOffset),
    Word(6, "green-y", "green moves up by this", WordUnit::Pixels, 0, kYOffset),
    Word(7, "blue-x", "blue moves left by this", WordUnit::Pixels, 0, kXOffset),
    Word(8, "blue-y", "blue moves up by this", WordUnit::Pixels, 0, kYOffset),
};
inline constexpr KindDeclaration kChannelShift{
    .id = 44,
    .name = "channel-shift",
    .family = kTransformFamily,
    .summary = "shifts the red, green and blue channels apart",
    .words = kChannelShiftWords,
};

// Unlike noise-warp's range, the band's bound passes 2 rather than 1 as its second argument; the
// band defaults to 1 pixel.
inline constexpr WordInfo kSeamlessEdgesWords[] = {
    Word(3, "band", "width of the blended band at the edges", WordUnit::Pixels, 1, UpTo(kLargerSide, 2, -1)),
};
inline constexpr KindDeclaration kSeamlessEdges{
    .id = 52,
    .name = "seamless-edges",
    .family = kTransformFamily,
    .summary = "blends the edges so that the picture tiles",
    .words = kSeamlessEdgesWords,
};

}  // namespace vyx::kinds
