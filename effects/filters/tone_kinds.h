// The kinds whose code is tone.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in tone.cpp.
void Gamma(Engine& e, Step& step);
void ChannelGains(Engine& e, Step& step);
void TintedGreyscale(Engine& e, Step& step);
void Invert(Engine& e, Step& step);
void Contrast(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// The word is cast to unsigned before it is scaled by 0.01. The value 100 is built directly as the
// identity table. At 200, byte 128 becomes 255 * (128/255)^2, about 64.25, truncated to 64.
inline constexpr WordInfo kGammaWords[] = {
    Word(3, "exponent", "exponent in hundredths, read as unsigned", WordUnit::None, 100),
};
inline constexpr KindDeclaration kGamma{
    .id = 9,
    .name = "gamma",
    .family = kFilterFamily,
    .summary = "a gamma curve on every channel",
    .words = kGammaWords,
};

// GainFromPercent turns a percent of 100 into a gain of 256, so each table maps k to k * 256 >> 8
// = k and the defaults change nothing.
inline constexpr WordInfo kChannelGainsWords[] = {
    Word(3, "red", "red gain", WordUnit::Percent, 100),
    Word(4, "green", "green gain", WordUnit::Percent, 100),
    Word(5, "blue", "blue gain", WordUnit::Percent, 100),
};
inline constexpr KindDeclaration kChannelGains{
    .id = 10,
    .name = "channel-gains",
    .family = kFilterFamily,
    .summary = "scales the red, green and blue channels",
    .words = kChannelGainsWords,
};

// Keep red, green and blue at words 3, 4 and 5, because tone.cpp reads them through indices
// resolved against the channel gains declaration. A factor of 256 leaves the grey unchanged, and
// negative factors count as 0.
inline constexpr WordInfo kTintedGreyscaleWords[] = {
    Word(3, "red", "red factor in 1/256", WordUnit::None, 256),
    Word(4, "green", "green factor in 1/256", WordUnit::None, 256),
    Word(5, "blue", "blue factor in 1/256", WordUnit::None, 256),
};
inline constexpr KindDeclaration kTintedGreyscale{
    .id = 28,
    .name = "tinted-greyscale",
    .family = kFilterFamily,
    .summary = "greyscale tinted by three channel factors",
    .words = kTintedGreyscaleWords,
};

// Invert never reads the step; it flips every bit of each pixel, the fourth byte included.
inline constexpr WordInfo kInvertWords[] = {Unread(3, 0)};
inline constexpr KindDeclaration kInvert{
    .id = 29,
    .name = "invert",
    .family = kFilterFamily,
    .summary = "inverts every channel",
    .words = kInvertWords,
};

// Contrast works around 128. At 200 the gain is 512, so byte 192 maps to (64 * 512 >> 8) + 128 =
// 256 before ClampToByte. At 0 every byte becomes 128.
inline constexpr WordInfo kContrastWords[] = {Word(3, "contrast", "contrast", WordUnit::Percent, 100)};
inline constexpr KindDeclaration kContrast{
    .id = 31,
    .name = "contrast",
    .family = kFilterFamily,
    .summary = "raises or lowers the contrast",
    .words = kContrastWords,
};

}  // namespace vyx::kinds
