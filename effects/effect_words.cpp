#include "effect_words.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/blend_modes.h"
#include "engine/kinds.h"

namespace vyx {
namespace {

constexpr std::array<WordValue, kBlendModeCount> BlendModeValues() {
    std::array<WordValue, kBlendModeCount> values{};
    for (int i = 0; i < kBlendModeCount; ++i) values[i] = {i, kBlendModeNames[i].name};
    return values;
}
constexpr auto kBlendModes = BlendModeValues();
constexpr WordValue kColourRule[] = {{0, "random"}, {1, "level colour"}};
constexpr WordValue kFixedAngle[] = {{0, "random offset"}, {1, "fixed"}};
constexpr WordValue kFilled[] = {{0, "outline"}, {1, "filled"}};
constexpr WordValue kYesNo[] = {{0, "no"}, {1, "yes"}};
constexpr WordValue kPatterns[] = {{0, "checkerboard"},       {1, "bricks"},
                                   {2, "grid lines"},         {3, "horizontal stripes"},
                                   {4, "vertical stripes"},   {5, "dots"}};
constexpr WordValue kInterpolation[] = {{0, "linear"}, {1, "cosine"}, {2, "bicubic"}};
constexpr WordValue kEdgeModes[] = {{0, "clamped"}, {1, "wrapped"}};
constexpr WordValue kShapes[] = {{0, "frame"}, {1, "radial"}, {2, "vertical band"}, {3, "horizontal band"}};
constexpr WordValue kTileSets[] = {{0, "square"}, {1, "triangular"}};
constexpr WordValue kBlurModes[] = {{0, "gaussian"}, {1, "box"}};
constexpr WordValue kSampling[] = {{0, "nearest"}, {1, "bilinear"}};
constexpr WordValue kHeightSource[] = {{0, "own colour"}, {1, "layer"}};
constexpr WordValue kCellStrength[] = {{0, "random per cell"}, {1, "fixed"}};
constexpr WordValue kPlasmaColour[] = {{0, "random palette"}, {1, "grey"}};
constexpr WordValue kNodeColour[] = {{0, "random channels"}, {1, "darkened level colour"}};
constexpr WordValue kSpotColour[] = {{0, "random tint"}, {1, "level colour"}};
constexpr WordValue kBlockColour[] = {{0, "random channels"}, {1, "brightened level colour"}};
constexpr WordValue kFade[] = {{0, "solid"}, {1, "rising from black"}};
constexpr WordValue kAngleMode[] = {{0, "random"}, {1, "fixed"}};

constexpr Bound SideBound(Side side, int32_t div = 1, int32_t add = 0) { return {side, 1, div, add}; }
constexpr Clamp UpTo(Side side, int32_t div = 1, int32_t add = 0) {
    return {ClampKind::Unsigned, {}, SideBound(side, div, add)};
}
constexpr Clamp kXOffset{ClampKind::Signed, {Side::Width, -1, 1, 1}, SideBound(Side::Width, 1, -1)};
constexpr Clamp kYOffset{ClampKind::Signed, {Side::Height, -1, 1, 1}, SideBound(Side::Height, 1, -1)};

constexpr WordInfo Word(int32_t word, std::string_view name, std::string_view meaning, WordUnit unit, int32_t fallback,
                     Clamp clamp = {}, std::span<const WordValue> values = {}) {
    return {word, name, meaning, unit, fallback, clamp, values, true};
}
constexpr WordInfo Choice(int32_t word, std::string_view name, std::string_view meaning, int32_t fallback,
                     std::span<const WordValue> values) {
    return Word(word, name, meaning, WordUnit::None, fallback, {}, values);
}
constexpr WordInfo Unread(int32_t word, int32_t fallback) {
    return {word, "unused", "carried in the record, not read", WordUnit::None, fallback, {}, {}, false};
}

constexpr WordInfo Seed(int32_t w, int32_t fallback = 0) { return Word(w, "seed", "random seed", WordUnit::None, fallback); }
constexpr WordInfo Red(int32_t w) { return Word(w, "red", "red level", WordUnit::Level, 255); }
constexpr WordInfo Green(int32_t w) { return Word(w, "green", "green level", WordUnit::Level, 255); }
constexpr WordInfo Blue(int32_t w) { return Word(w, "blue", "blue level", WordUnit::Level, 255); }
constexpr WordInfo Radius(int32_t w) { return Word(w, "radius", "brush radius", WordUnit::Pixels, 1); }
constexpr WordInfo Hardness(int32_t w) { return Word(w, "hardness", "brush hardness", WordUnit::Percent, 50); }
constexpr WordInfo Spacing(int32_t w) { return Word(w, "spacing", "stamp spacing along a line", WordUnit::Pixels, 1); }
constexpr WordInfo FixedColour(int32_t w) {
    return Choice(w, "fixed-colour", "0 = random channels, other = the level words as the colour", 0, kColourRule);
}
constexpr WordInfo Opacity(int32_t w) { return Word(w, "opacity", "opacity of the blend, 0..255", WordUnit::None, 255); }
constexpr WordInfo XOffset(int32_t w) {
    return Word(w, "x-offset", "blend offset to the right", WordUnit::Pixels, 0, kXOffset);
}
constexpr WordInfo YOffset(int32_t w) { return Word(w, "y-offset", "blend offset downwards", WordUnit::Pixels, 0, kYOffset); }
constexpr WordInfo Blend(int32_t w, int32_t fallback = 0) {
    return Choice(w, "blend", "blend mode; other values leave the canvas unchanged", fallback, kBlendModes);
}
constexpr WordInfo Layer(int32_t w, std::string_view meaning = "layer buffer, from 0") {
    return Word(w, "layer", meaning, WordUnit::None, 0);
}

constexpr Side kLargerSide = Side::MaxSide;

constexpr WordInfo kBrushStrokes[] = {
    Seed(3),
    Word(4, "count", "number of strokes", WordUnit::None, 80),
    Word(5, "length", "stroke length", WordUnit::Pixels, 40, UpTo(kLargerSide, 1, -1)),
    Word(6, "angle", "stroke angle", WordUnit::Degrees, 45),
    Radius(7), Red(8), Green(9), Blue(10), Opacity(11), XOffset(12), YOffset(13), Blend(14), FixedColour(15),
    Choice(16, "fixed-angle", "0 = a random angle added to word 6, other = every stroke at word 6", 0, kFixedAngle),
    Hardness(17), Spacing(18),
};
constexpr WordInfo kBrushCircles[] = {
    Seed(3),
    Word(4, "count", "number of circles", WordUnit::None, 40),
    Word(5, "radius-range", "random part of the radius: a draw below it is added", WordUnit::Pixels, 40, UpTo(kLargerSide, 1, -1)),
    Word(6, "base-radius", "smallest radius", WordUnit::Pixels, 0, UpTo(kLargerSide, 1, -1)),
    Radius(7), Red(8), Green(9), Blue(10), Opacity(11), XOffset(12), YOffset(13), Blend(14), FixedColour(15),
    Choice(16, "filled", "0 = outline, other = filled disc", 0, kFilled),
    Hardness(17), Spacing(18),
};
constexpr WordInfo kBrushRectangles[] = {
    Seed(3),
    Word(4, "count", "number of rectangles", WordUnit::None, 40),
    Word(5, "width", "rectangle width", WordUnit::Pixels, 20, UpTo(kLargerSide, 1, -1)),
    Word(6, "height", "rectangle height", WordUnit::Pixels, 20, UpTo(kLargerSide, 1, -1)),
    Radius(7), Red(8), Green(9), Blue(10), Opacity(11), XOffset(12), YOffset(13), Blend(14), FixedColour(15),
    Choice(16, "filled", "exactly 1 = filled, other = outline", 0, kFilled),
    Hardness(17), Spacing(18),
};
constexpr WordInfo kBrushCurves[] = {
    Seed(3),
    Word(4, "count", "number of curves", WordUnit::None, 10),
    Word(5, "points", "control points per curve, 1..256", WordUnit::None, 4),
    Word(6, "samples", "samples along each curve, 1..256", WordUnit::None, 64),
    Word(7, "step", "largest move between control points", WordUnit::Pixels, 128, UpTo(kLargerSide)),
    Radius(8), Red(9), Green(10), Blue(11), Opacity(12), XOffset(13), YOffset(14), Blend(15), FixedColour(16),
    Hardness(17), Spacing(18),
};
constexpr WordInfo kPlasmaClouds[] = {
    Seed(3),
    Word(4, "roughness", "displacement per pixel of edge length", WordUnit::None, 50),
    Word(5, "red", "red level, row of the scale table 0..523 (256 = unchanged)", WordUnit::None, 255),
    Word(6, "green", "green level, as red", WordUnit::None, 255),
    Word(7, "blue", "blue level, as red", WordUnit::None, 255),
    Opacity(8), XOffset(9), YOffset(10), Blend(11),
    Choice(12, "grey", "0 = colour through a random palette, other = grey", 1, kPlasmaColour),
};
constexpr WordInfo kSwirlCells[] = {
    Word(3, "strength", "swirl angle in units of 1.5 degrees", WordUnit::None, 120),
    Word(4, "columns", "columns of cells", WordUnit::None, 1, UpTo(Side::Width, 16)),
    Word(5, "rows", "rows of cells", WordUnit::None, 1, UpTo(Side::Height, 16)),
    Seed(6, 50),
    Choice(7, "fixed-strength", "0 = random strength per cell, other = word 3 for every cell", 1, kCellStrength),
};
constexpr WordInfo kBlur[] = {
    Word(3, "soft-passes", "soft passes over the canvas", WordUnit::None, 1),
    Word(4, "average-passes", "neighbour-average passes", WordUnit::None, 0),
};
constexpr WordInfo kClearCanvas[] = {Unread(3, 0)};
constexpr WordInfo kGamma[] = {
    Word(3, "exponent", "exponent in hundredths, read as unsigned", WordUnit::None, 100),
};
constexpr WordInfo kChannelGains[] = {
    Word(3, "red", "red gain", WordUnit::Percent, 100),
    Word(4, "green", "green gain", WordUnit::Percent, 100),
    Word(5, "blue", "blue gain", WordUnit::Percent, 100),
};
constexpr WordInfo kColourField[] = {
    Seed(3),
    Word(4, "cell-width", "cell width", WordUnit::Pixels, 64,
      {ClampKind::Unsigned, SideBound(Side::Width, 64), SideBound(Side::Width, 2)}),
    Word(5, "cell-height", "cell height", WordUnit::Pixels, 64,
      {ClampKind::Unsigned, SideBound(Side::Height, 64), SideBound(Side::Height, 2)}),
    Red(6), Green(7), Blue(8), Opacity(9), XOffset(10), YOffset(11), Blend(12),
    Choice(13, "colour-mode", "0 = random channels, other = one random darkening of the level colour", 0, kNodeColour),
    Choice(14, "interpolation", "0 = linear, 2 = bicubic, other = cosine", 1, kInterpolation),
};
constexpr WordInfo kStoreCanvasInLayer[] = {Layer(3, "layer buffer the canvas is copied to, from 0")};
constexpr WordInfo kSineWarp[] = {
    Word(3, "x-amplitude", "horizontal amplitude", WordUnit::Pixels, 32, UpTo(Side::Width)),
    Word(4, "y-amplitude", "vertical amplitude", WordUnit::Pixels, 32, UpTo(Side::Height)),
    Word(5, "x-waves", "waves across the width (move pixels vertically)", WordUnit::None, 2),
    Word(6, "y-waves", "waves down the height (move pixels horizontally)", WordUnit::None, 2),
    Word(7, "x-phase", "horizontal phase", WordUnit::Pixels, 0, UpTo(Side::Width, 1, -1)),
    Word(8, "y-phase", "vertical phase", WordUnit::Pixels, 0, UpTo(Side::Height, 1, -1)),
    Choice(9, "edges", "1 = wrap around the edges, other = clamp", 1, kEdgeModes),
};
constexpr WordInfo kBrightnessWarp[] = {
    Word(3, "x-amplitude", "horizontal amplitude", WordUnit::Pixels, 32, UpTo(Side::Width, 2)),
    Word(4, "y-amplitude", "vertical amplitude", WordUnit::Pixels, 32, UpTo(Side::Height, 2)),
    Word(5, "x-divisor", "horizontal angle divisor", WordUnit::None, 16),
    Word(6, "y-divisor", "vertical angle divisor", WordUnit::None, 16),
    Choice(7, "edges", "1 = wrap around the edges, other = clamp", 1, kEdgeModes),
    Layer(8, "layer buffer holding the brightness map, from 0"),
};
constexpr WordInfo kCompositeLayerOntoCanvas[] = {
    Opacity(3), XOffset(4), YOffset(5), Blend(6), Layer(7, "layer buffer blended onto the canvas, from 0"),
};
constexpr WordInfo kRipple[] = {
    Word(3, "amplitude", "amplitude", WordUnit::None, 255),
    Word(4, "frequency", "frequency", WordUnit::None, 32),
    Choice(5, "edges", "1 = wrap around the edges, other = clamp", 1, kEdgeModes),
    Word(6, "phase", "phase", WordUnit::Degrees, 0),
};
constexpr WordInfo kMiniTiles[] = {
    Word(3, "columns", "copies across minus 1", WordUnit::None, 1, UpTo(Side::Width, 8)),
    Word(4, "rows", "copies down minus 1", WordUnit::None, 1, UpTo(Side::Height, 8)),
};
constexpr WordInfo kQuadMirror[] = {
    Word(3, "x", "left edge of the mirrored block", WordUnit::Pixels, 0, UpTo(Side::Width, 2, -1)),
    Word(4, "y", "top edge of the mirrored block", WordUnit::Pixels, 0, UpTo(Side::Height, 2, -1)),
};
constexpr WordInfo kEdgeBrighten[] = {
    Word(3, "gain", "gain in tenths", WordUnit::None, 25),
    Word(4, "dx", "x offset of the compared pixel", WordUnit::Pixels, 0, UpTo(Side::Width, 1, -1)),
    Word(5, "dy", "y offset of the compared pixel", WordUnit::Pixels, 0, UpTo(Side::Height, 1, -1)),
};
constexpr WordInfo kGlowSpots[] = {
    Seed(3),
    Word(4, "count", "number of spots", WordUnit::None, 50),
    Word(5, "size-range", "random part of the spot size", WordUnit::Pixels, 40, UpTo(kLargerSide, 1, -1)),
    Word(6, "min-size", "smallest spot size", WordUnit::Pixels, 0, UpTo(kLargerSide, 1, -1)),
    Red(7), Green(8), Blue(9), Opacity(10), XOffset(11), YOffset(12), Blend(13),
    Choice(14, "colour-mode", "0 = a random tint per spot, other = the level colour", 0, kSpotColour),
};
constexpr WordInfo kBlockNoise[] = {
    Seed(3),
    Word(4, "block-width", "block width", WordUnit::Pixels, 1, UpTo(Side::Width)),
    Word(5, "block-height", "block height", WordUnit::Pixels, 1, UpTo(Side::Height)),
    Word(6, "soft-passes", "softening passes", WordUnit::None, 0),
    Red(7), Green(8), Blue(9), Opacity(10), XOffset(11), YOffset(12), Blend(13),
    Choice(14, "colour-mode", "0 = random channels, other = one random brightness of the level colour", 0, kBlockColour),
};
constexpr WordInfo kHeightExtrude[] = {
    Word(3, "divisor", "height divisor: column height = (B + G + R) / word 3, at least 1", WordUnit::None, 16),
    Choice(4, "source", "0 = the pixel's own colour, other = layer buffer word 5", 0, kHeightSource),
    Layer(5, "layer buffer holding the heights, from 0"),
};
constexpr WordInfo kLightRelief[] = {
    Word(3, "depth", "depth: the normal's vertical part is 1530 / word 3, at least 1", WordUnit::None, 8),
    Word(4, "azimuth", "light azimuth", WordUnit::Degrees, 45),
    Word(5, "elevation", "light elevation", WordUnit::Degrees, 100),
    Choice(6, "source", "0 = the canvas, other = layer buffer word 8", 0, kHeightSource),
    Word(7, "spread", "gradient spread, small and not negative", WordUnit::None, 1),
    Layer(8, "layer buffer holding the heights, from 0"),
};
constexpr WordInfo kWavePattern[] = {
    Word(3, "y-waves", "waves down the height", WordUnit::None, 1),
    Word(4, "x-waves", "waves across the width", WordUnit::None, 1),
    Word(5, "row-amplitude", "row amplitude", WordUnit::None, 128),
    Word(6, "column-amplitude", "column amplitude", WordUnit::None, 128),
    Red(7), Green(8), Blue(9), Opacity(10), XOffset(11), YOffset(12), Blend(13),
};
constexpr WordInfo kDilate[] = {Word(3, "passes", "passes (0 does nothing)", WordUnit::None, 1)};
constexpr WordInfo kErode[] = {Word(3, "passes", "passes (0 does nothing)", WordUnit::None, 1)};
constexpr WordInfo kEmboss[] = {
    Word(3, "level", "relief value of a flat area", WordUnit::Level, 128),
    Word(4, "strength", "multiplier of the difference", WordUnit::None, 1),
    Word(5, "distance", "offset of the diagonal neighbour", WordUnit::Pixels, 1),
};
constexpr WordInfo kTintedGreyscale[] = {
    Word(3, "red", "red factor in 1/256", WordUnit::None, 256),
    Word(4, "green", "green factor in 1/256", WordUnit::None, 256),
    Word(5, "blue", "blue factor in 1/256", WordUnit::None, 256),
};
constexpr WordInfo kInvert[] = {Unread(3, 0)};
constexpr WordInfo kThresholdBand[] = {
    Word(3, "low", "lower bound of the channel mean", WordUnit::Level, 64),
    Word(4, "high", "upper bound of the channel mean", WordUnit::Level, 192),
    Word(5, "soft-passes", "soft passes over the result", WordUnit::None, 0),
};
constexpr WordInfo kContrast[] = {Word(3, "contrast", "contrast", WordUnit::Percent, 100)};
constexpr WordInfo kHsvScale[] = {
    Word(3, "hue", "hue factor in 1/180 (180 = unchanged)", WordUnit::None, 180),
    Word(4, "saturation", "saturation factor (100 = unchanged)", WordUnit::Percent, 100),
    Word(5, "value", "value factor (100 = unchanged)", WordUnit::Percent, 100),
};
constexpr WordInfo kCompositeCanvasOntoLayer[] = {
    Opacity(3), XOffset(4), YOffset(5), Blend(6), Layer(7, "layer buffer the canvas is blended onto, from 0"),
};
constexpr WordInfo kSwapCanvasAndLayer[] = {Layer(3, "layer buffer exchanged with the canvas, from 0")};
constexpr WordInfo kSharpen[] = {
    Word(3, "amount", "amount", WordUnit::Percent, 1),
    Word(4, "soft-passes", "soft passes over the reference copy", WordUnit::None, 1),
    Word(5, "threshold", "threshold", WordUnit::None, 0),
};
constexpr WordInfo kMedianDenoise[] = {Unread(3, 0)};
constexpr WordInfo kBrushWalks[] = {
    Seed(3),
    Word(4, "count", "number of walks", WordUnit::None, 50),
    Word(5, "length", "bound of the steps per walk; also the margin for start points", WordUnit::Pixels, 128, UpTo(kLargerSide)),
    Word(6, "wander", "bound of the per-step draws", WordUnit::None, 5),
    Radius(7), Red(8), Green(9), Blue(10), Opacity(11), XOffset(12), YOffset(13), Blend(14), FixedColour(15),
    Hardness(16),
};
constexpr WordInfo kImageShift[] = {
    Word(3, "x", "the picture moves left by this", WordUnit::Pixels, 0, kXOffset),
    Word(4, "y", "the picture moves up by this", WordUnit::Pixels, 0, kYOffset),
};
constexpr WordInfo kNoiseWarp[] = {
    Seed(3),
    Word(4, "range", "displacement range", WordUnit::Pixels, 64, UpTo(kLargerSide, 1, -1)),
    Word(5, "smoothing", "smoothing passes (0 or less: none)", WordUnit::None, 2),
};
constexpr WordInfo kImageLayer[] = {
    Word(3, "stored-length", "byte length of the words after word 3; set by the loader", WordUnit::None, 40),
    Opacity(4), XOffset(5), YOffset(6), Blend(7),
    Unread(8, 1), Unread(9, 0), Unread(10, 0), Unread(11, 0), Unread(12, 0),
    Word(13, "packed-length", "compressed length of the image; read by the loader only", WordUnit::None, 0),
};
constexpr WordInfo kMirror[] = {
    Choice(3, "left-right", "1 = mirror left-right", 0, kYesNo),
    Choice(4, "top-bottom", "1 = mirror top-bottom", 0, kYesNo),
};
constexpr WordInfo kGridPatterns[] = {
    Word(3, "columns", "cells across", WordUnit::None, 4, UpTo(Side::Width, 4)),
    Word(4, "rows", "cells down", WordUnit::None, 4, UpTo(Side::Height, 4)),
    Radius(5),
    Choice(6, "pattern", "pattern; other values draw nothing", 0, kPatterns),
    Opacity(7), XOffset(8), YOffset(9), Blend(10), Hardness(11),
    Word(12, "spacing", "stamp spacing; for dots also their gap to the cell edge", WordUnit::Pixels, 1),
    Choice(13, "invert", "exactly 1 = complement the pattern before blending", 0, kYesNo),
};
constexpr WordInfo kBrushDots[] = {
    Seed(3),
    Word(4, "count", "number of dots", WordUnit::None, 250),
    Word(5, "radius", "brush radius; also the margin for positions", WordUnit::Pixels, 1),
    Red(6), Green(7), Blue(8), Opacity(9), XOffset(10), YOffset(11), Blend(12), FixedColour(13), Hardness(14),
};
constexpr WordInfo kChannelShift[] = {
    Word(3, "red-x", "red moves left by this", WordUnit::Pixels, 0, kXOffset),
    Word(4, "red-y", "red moves up by this", WordUnit::Pixels, 0, kYOffset),
    Word(5, "green-x", "green moves left by this", WordUnit::Pixels, 0, kXOffset),
    Word(6, "green-y", "green moves up by this", WordUnit::Pixels, 0, kYOffset),
    Word(7, "blue-x", "blue moves left by this", WordUnit::Pixels, 0, kXOffset),
    Word(8, "blue-y", "blue moves up by this", WordUnit::Pixels, 0, kYOffset),
};
constexpr WordInfo kBulgeCells[] = {
    Word(3, "strength", "bulge exponent in units of 1/360", WordUnit::None, 120),
    Word(4, "columns", "columns of cells", WordUnit::None, 1, UpTo(Side::Width, 16)),
    Word(5, "rows", "rows of cells", WordUnit::None, 1, UpTo(Side::Height, 16)),
    Seed(6, 0),
    Choice(7, "fixed-strength", "0 = random strength per cell, other = word 3 for every cell", 1, kCellStrength),
};
constexpr WordInfo kMotionBlur[] = {
    Word(3, "half-length", "half the number of samples along the line", WordUnit::Pixels, 5, UpTo(Side::MinSide, 2)),
    Word(4, "angle", "0 = vertical streaks, 90 = horizontal", WordUnit::Degrees, 90),
};
constexpr WordInfo kImageLayer2[] = {
    Word(3, "stored-length", "byte length of the words after word 3; set by the loader", WordUnit::None, 40),
    Opacity(4), XOffset(5), YOffset(6), Blend(7),
    Unread(8, 0xFFFFFF), Unread(9, 0), Unread(10, 1), Unread(11, 50), Unread(12, 1),
    Word(13, "packed-length", "compressed length of the image; read by the loader only", WordUnit::None, 0),
};
constexpr WordInfo kGradientLight[] = {
    Word(3, "size", "size of the ramp (clamped for frame and radial only)", WordUnit::Pixels, 128, UpTo(kLargerSide, 1, -1)),
    Red(4), Green(5), Blue(6), Opacity(7), XOffset(8), YOffset(9), Blend(10, 6),
    Choice(11, "shape", "shape; other values draw nothing", 0, kShapes),
};
constexpr WordInfo kKaleidoscope[] = {
    Word(3, "x", "left edge of the source region", WordUnit::Pixels, 0, UpTo(Side::Width, 1, -1)),
    Word(4, "y", "top edge of the source region", WordUnit::Pixels, 0, UpTo(Side::Height, 1, -1)),
    Word(5, "cells", "cells per side", WordUnit::None, 2, UpTo(kLargerSide, 16)),
    Choice(6, "set", "0 = square set, other = triangular", 0, kTileSets),
};
constexpr WordInfo kZoom[] = {
    Word(3, "zoom", "size of the result (100 = unchanged)", WordUnit::Percent, 100),
    Word(4, "x-shift", "the picture moves right by this", WordUnit::Pixels, 0, kXOffset),
    Word(5, "y-shift", "the picture moves down by this", WordUnit::Pixels, 0, kYOffset),
    Unread(6, 1),
    Choice(7, "sampling", "0 = nearest pixel, other = bilinear", 0, kSampling),
};
constexpr WordInfo kRotate[] = {
    Word(3, "angle", "clockwise turn", WordUnit::Degrees, 0),
    Word(4, "zoom", "size of the result (100 = unchanged)", WordUnit::Percent, 100),
    Unread(5, 1),
};
constexpr WordInfo kSeamlessEdges[] = {
    Word(3, "band", "width of the blended band at the edges", WordUnit::Pixels, 1, UpTo(kLargerSide, 2, -1)),
};
constexpr WordInfo kBorder[] = {
    Word(3, "thickness", "thickness", WordUnit::Pixels, 1, UpTo(kLargerSide, 2)),
    Word(4, "colour", "colour as 0x00BBGGRR (red in the low byte)", WordUnit::None, 0xFFFFFF),
    Opacity(5), XOffset(6), YOffset(7), Blend(8, 4),
};
constexpr WordInfo kShear[] = {
    Word(3, "x-shear", "row y moves right by y x word 3 / height", WordUnit::Pixels, 0,
      {ClampKind::Signed, {Side::Width, -2, 1, 0}, {Side::Width, 2, 1, 0}}),
    Word(4, "y-shear", "column x moves down by x x word 4 / height", WordUnit::Pixels, 0,
      {ClampKind::Signed, {Side::Height, -2, 1, 0}, {Side::Height, 2, 1, 0}}),
};
constexpr WordInfo kNoiseOctaves[] = {
    Seed(3), Red(4), Green(5), Blue(6), Opacity(7), XOffset(8), YOffset(9), Blend(10),
    Choice(11, "colour-mode", "0 = random channels, other = one random darkening of the level colour per node", 0,
      kNodeColour),
    Choice(12, "interpolation", "0 = linear, 2 = bicubic, other = cosine", 1, kInterpolation),
};
constexpr WordInfo kColourStreaks[] = {
    Seed(3),
    Word(4, "density", "lines per 100 pixels of the image", WordUnit::None, 20),
    Word(5, "length", "line length", WordUnit::Pixels, 0, UpTo(kLargerSide, 1, -1)),
    Word(6, "angle", "added to every line's angle", WordUnit::Degrees, 0),
    Choice(7, "fade", "0 = solid lines, other = lines rising from black", 0, kFade),
    Word(8, "source", "0 = a copy of the canvas, n = layer buffer n - 1", WordUnit::None, 0),
    Choice(9, "angle-mode", "0 = a random angle per line plus word 6, other = every line at word 6", 0, kAngleMode),
};
constexpr WordInfo kSoftBlur[] = {
    Word(3, "radius", "each pass averages 2 x radius + 2 pixels", WordUnit::Pixels, 1),
    Word(4, "strength", "gaussian strength: larger narrows the bell", WordUnit::Percent, 50),
    Choice(5, "mode", "1 = box, other = gaussian", 1, kBlurModes),
};
constexpr WordInfo kBrushTrees[] = {
    Seed(3),
    Word(4, "count", "number of trees", WordUnit::None, 16),
    Word(5, "trunk", "trunk length", WordUnit::Pixels, 4, UpTo(kLargerSide, 1, -1)),
    Word(6, "depth", "levels of forking, 0..10", WordUnit::None, 3),
    Word(7, "angle", "angle offset", WordUnit::Degrees, 0),
    Radius(8), Red(9), Green(10), Blue(11), Opacity(12), XOffset(13), YOffset(14), Blend(15), FixedColour(16),
    Hardness(17), Spacing(18),
    Word(19, "shrink", "branches are 1 / (1 + (100 - word 19) / 100) of their parent", WordUnit::Percent, 50),
};
constexpr WordInfo kBrushMesh[] = {
    Seed(3),
    Word(4, "cell", "cell size", WordUnit::Pixels, 80, UpTo(kLargerSide, 2)),
    Word(5, "jitter", "jitter of the knots", WordUnit::Pixels, 5, UpTo(kLargerSide, 4)),
    Word(6, "knot-radius", "brush radius of the knots", WordUnit::Pixels, 1),
    Word(7, "line-radius", "brush radius of the lines", WordUnit::Pixels, 1),
    Red(8), Green(9), Blue(10), Hardness(11), Spacing(12), Opacity(13), XOffset(14), YOffset(15), Blend(16),
};

constexpr std::string_view kBrushes = "Brushes";
constexpr std::string_view kPatternsFamily = "Patterns and noise";
constexpr std::string_view kWarps = "Warps";
constexpr std::string_view kFilters = "Filters";
constexpr std::string_view kTone = "Tone";
constexpr std::string_view kTransforms = "Transforms";
constexpr std::string_view kLayers = "Layers";
constexpr std::string_view kOverlays = "Overlays";

// Entry i describes effect id i + 1.
constexpr std::array<EffectWords, kEffectCount> kTable = {{
    {kBrushes, kBrushStrokes},
    {kBrushes, kBrushCircles},
    {kBrushes, kBrushRectangles},
    {kBrushes, kBrushCurves},
    {kPatternsFamily, kPlasmaClouds},
    {kWarps, kSwirlCells},
    {kFilters, kBlur},
    {kLayers, kClearCanvas},
    {kTone, kGamma},
    {kTone, kChannelGains},
    {kPatternsFamily, kColourField},
    {kLayers, kStoreCanvasInLayer},
    {kWarps, kSineWarp},
    {kWarps, kBrightnessWarp},
    {kLayers, kCompositeLayerOntoCanvas},
    {kWarps, kRipple},
    {kTransforms, kMiniTiles},
    {kTransforms, kQuadMirror},
    {kFilters, kEdgeBrighten},
    {kPatternsFamily, kGlowSpots},
    {kPatternsFamily, kBlockNoise},
    {kFilters, kHeightExtrude},
    {kFilters, kLightRelief},
    {kPatternsFamily, kWavePattern},
    {kFilters, kDilate},
    {kFilters, kErode},
    {kFilters, kEmboss},
    {kTone, kTintedGreyscale},
    {kTone, kInvert},
    {kFilters, kThresholdBand},
    {kTone, kContrast},
    {kTone, kHsvScale},
    {kLayers, kCompositeCanvasOntoLayer},
    {kLayers, kSwapCanvasAndLayer},
    {kFilters, kSharpen},
    {kFilters, kMedianDenoise},
    {kBrushes, kBrushWalks},
    {kTransforms, kImageShift},
    {kWarps, kNoiseWarp},
    {kOverlays, kImageLayer},
    {kTransforms, kMirror},
    {kPatternsFamily, kGridPatterns},
    {kBrushes, kBrushDots},
    {kTransforms, kChannelShift},
    {kWarps, kBulgeCells},
    {kFilters, kMotionBlur},
    {kOverlays, kImageLayer2},
    {kOverlays, kGradientLight},
    {kTransforms, kKaleidoscope},
    {kTransforms, kZoom},
    {kTransforms, kRotate},
    {kTransforms, kSeamlessEdges},
    {kOverlays, kBorder},
    {kTransforms, kShear},
    {kPatternsFamily, kNoiseOctaves},
    {kPatternsFamily, kColourStreaks},
    {kFilters, kSoftBlur},
    {kBrushes, kBrushTrees},
    {kBrushes, kBrushMesh},
}};

int64_t SideLength(Side side, int32_t width, int32_t height) {
    switch (side) {
        case Side::Width: return width;
        case Side::Height: return height;
        case Side::MaxSide: return std::max(width, height);
        case Side::MinSide: return std::min(width, height);
        case Side::None: break;
    }
    return 0;
}

std::string BoundText(const Bound& b) {
    static constexpr std::string_view kSides[] = {"", "width", "height", "max(width, height)", "min(width, height)"};
    std::string text;
    if (b.side != Side::None && b.mul != 0) {
        if (b.mul == -1) text.push_back('-');
        else if (b.mul != 1) text.append(std::to_string(b.mul)).append(" x ");
        text += kSides[static_cast<int>(b.side)];
        if (b.div != 1) {
            text += " / ";
            text += std::to_string(b.div);
        }
    }
    if (b.add != 0 || text.empty()) {
        if (!text.empty()) text += b.add < 0 ? " - " : " + ";
        text += std::to_string(text.empty() ? b.add : std::abs(b.add));
    }
    return text;
}

}  // namespace

int32_t BoundValue(const Bound& b, int32_t width, int32_t height) {
    return static_cast<int32_t>(SideLength(b.side, width, height) * b.mul / b.div + b.add);
}

EffectWords EffectWordTable(int32_t id) {
    if (id < 1 || id > kEffectCount) return {};
    return kTable[id - 1];
}

const WordInfo* FindEffectWord(int32_t id, int32_t word) {
    for (const WordInfo& w : EffectWordTable(id).words) {
        if (w.word == word) return &w;
    }
    return nullptr;
}

std::string_view WordValueName(const WordInfo& info, int32_t value) {
    for (const WordValue& v : info.values) {
        if (v.value == value) return v.name;
    }
    return {};
}

std::string_view WordUnitName(WordUnit unit) {
    switch (unit) {
        case WordUnit::Pixels: return "pixels";
        case WordUnit::Degrees: return "degrees";
        case WordUnit::Percent: return "percent";
        case WordUnit::Level: return "level 0..255";
        case WordUnit::None: break;
    }
    return {};
}

std::string ClampText(const Clamp& clamp) {
    switch (clamp.kind) {
        case ClampKind::Signed: {
            std::string text = "[";
            text.append(BoundText(clamp.low)).append(", ").append(BoundText(clamp.high)).append("]");
            return text;
        }
        case ClampKind::Unsigned: {
            std::string text = "up to ";
            text += BoundText(clamp.high);
            if (clamp.low.side != Side::None) {
                text += ", at least ";
                text += BoundText(clamp.low);
            }
            return text + " (negative counts as above)";
        }
        case ClampKind::None: break;
    }
    return {};
}

std::optional<WordRange> SuggestedRange(const WordInfo& info, int32_t width, int32_t height) {
    if (!info.values.empty()) {
        const auto byValue = [](const WordValue& a, const WordValue& b) { return a.value < b.value; };
        const auto [low, high] = std::minmax_element(info.values.begin(), info.values.end(), byValue);
        return WordRange{low->value, high->value};
    }
    if (info.clamp.kind != ClampKind::None) {
        const int32_t high = BoundValue(info.clamp.high, width, height);
        const int32_t low = info.clamp.kind == ClampKind::Signed ? BoundValue(info.clamp.low, width, height) : 0;
        return WordRange{std::min(low, high), std::max(low, high)};
    }
    if (info.unit == WordUnit::Level || info.name == "opacity") return WordRange{0, 255};
    if (info.unit == WordUnit::Degrees) return WordRange{-360, 360};
    if (info.unit == WordUnit::Percent) return WordRange{0, 200};
    return std::nullopt;
}

}  // namespace vyx
