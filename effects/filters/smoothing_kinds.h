// The kinds whose code is smoothing.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in smoothing.cpp.
void Blur(Engine& e, Step& step);
void ThresholdBand(Engine& e, Step& step);
void Sharpen(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// Words are numbered from 3 in record order. Effect code names them through WordIndex, so a word
// renamed or renumbered without matching every name the code uses stops the compile.
inline constexpr WordInfo kBlurWords[] = {
    Word(3, "soft-passes", "soft passes over the canvas", WordUnit::None, 1),
    Word(4, "average-passes", "neighbour-average passes", WordUnit::None, 0),
};
inline constexpr KindDeclaration kBlur{
    .id = 7,
    .name = "blur",
    .family = kFilterFamily,
    .summary = "soft passes and neighbour-average passes over the canvas",
    .words = kBlurWords,
};

// Both bounds are levels, so by default the band spans 64 to 192 of the channel mean; soft passes
// default to 0.
inline constexpr WordInfo kThresholdBandWords[] = {
    Word(3, "low", "lower bound of the channel mean", WordUnit::Level, 64),
    Word(4, "high", "upper bound of the channel mean", WordUnit::Level, 192),
    Word(5, "soft-passes", "soft passes over the result", WordUnit::None, 0),
};
inline constexpr KindDeclaration kThresholdBand{
    .id = 30,
    .name = "threshold-band",
    .family = kFilterFamily,
    .summary = "keeps the pixels whose channel mean lies in a band",
    .words = kThresholdBandWords,
};

// These soft passes are declared to act on the reference copy, unlike the blur's, which act on the
// canvas; both default to 1.
inline constexpr WordInfo kSharpenWords[] = {
    Word(3, "amount", "amount", WordUnit::Percent, 1),
    Word(4, "soft-passes", "soft passes over the reference copy", WordUnit::None, 1),
    Word(5, "threshold", "threshold", WordUnit::None, 0),
};
// Id 35 is what a record names; FindKindDeclaration looks declarations up by it.
inline constexpr KindDeclaration kSharpen{
    .id = 35,
    .name = "sharpen",
    .family = kFilterFamily,
    .summary = "sharpens against a softened copy",
    .words = kSharpenWords,
};

}  // namespace vyx::kinds
