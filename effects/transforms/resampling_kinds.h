// The kinds whose code is resampling.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in resampling.cpp.
void Zoom(Engine& e, Step& step);
void Rotate(Engine& e, Step& step);
void Shear(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// Named values for zoom's sampling word 7. The word defaults to 0, which is nearest.
inline constexpr WordValue kSampling[] = {{0, "nearest"}, {1, "bilinear"}};

// Word 6 lies between the shift words and the sampling choice but is declared unread. With zoom at
// 100 and both shifts at 0, the defaults leave the picture as it was.
inline constexpr WordInfo kZoomWords[] = {
    Word(3, "zoom", "size of the result (100 = unchanged)", WordUnit::Percent, 100),
    Word(4, "x-shift", "the picture moves right by this", WordUnit::Pixels, 0, kXOffset),
    Word(5, "y-shift", "the picture moves down by this", WordUnit::Pixels, 0, kYOffset),
    Unread(6, 1),
    Choice(7, "sampling", "0 = nearest pixel, other = bilinear", 0, kSampling),
};
// The three kinds here take ids 50, 51 and 54.
inline constexpr KindDeclaration kZoom{
    .id = 50,
    .name = "zoom",
    .family = kTransformFamily,
    .summary = "scales the picture and shifts it",
    .words = kZoomWords,
};

// Defaults of 0 degrees and 100 percent give no change. Word 5 follows them, declared unread.
inline constexpr WordInfo kRotateWords[] = {
    Word(3, "angle", "clockwise turn", WordUnit::Degrees, 0),
    Word(4, "zoom", "size of the result (100 = unchanged)", WordUnit::Percent, 100),
    Unread(5, 1),
};
inline constexpr KindDeclaration kRotate{
    .id = 51,
    .name = "rotate",
    .family = kTransformFamily,
    .summary = "turns and scales the picture",
    .words = kRotateWords,
};

// Both descriptions divide by the height, but the clamp of word 3 is declared against the width
// and that of word 4 against the height.
inline constexpr WordInfo kShearWords[] = {
    Word(3, "x-shear", "row y moves right by y x word 3 / height", WordUnit::Pixels, 0,
         {ClampKind::Signed, {Side::Width, -2, 1, 0}, {Side::Width, 2, 1, 0}}),
    Word(4, "y-shear", "column x moves down by x x word 4 / height", WordUnit::Pixels, 0,
         {ClampKind::Signed, {Side::Height, -2, 1, 0}, {Side::Height, 2, 1, 0}}),
};
inline constexpr KindDeclaration kShear{
    .id = 54,
    .name = "shear",
    .family = kTransformFamily,
    .summary = "slants the rows and the columns",
    .words = kShearWords,
};

}  // namespace vyx::kinds
