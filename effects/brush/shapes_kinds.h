// The kinds whose code is shapes.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in shapes.cpp.
void BrushStrokes(Engine& e, Step& step);
void BrushCircles(Engine& e, Step& step);
void BrushRectangles(Engine& e, Step& step);
void BrushCurves(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// WordValueName reads these names back for the strokes' word 16, and SuggestedRange turns them
// into the range 0 to 1.
inline constexpr WordValue kFixedAngle[] = {{0, "random offset"}, {1, "fixed"}};
// Circles and rectangles share these names, but BrushCircles treats any nonzero word as filled
// while BrushRectangles needs exactly 1. A word of 2 therefore gives a disc but an outlined
// rectangle.
inline constexpr WordValue kFilled[] = {{0, "outline"}, {1, "filled"}};

// Words 7 to 15 must sit at the same indices in strokes, circles and rectangles, because
// shapes.cpp resolves radius, red, opacity and fixed-colour once across all three. Seed, count,
// hardness and spacing must also match curves. BrushStrokes clamps length through ClampDeclared
// before reading it.
inline constexpr WordInfo kBrushStrokesWords[] = {
    Seed(3),
    Word(4, "count", "number of strokes", WordUnit::None, 80),
    Word(5, "length", "stroke length", WordUnit::Pixels, 40, UpTo(kLargerSide, 1, -1)),
    Word(6, "angle", "stroke angle", WordUnit::Degrees, 45),
    Radius(7),
    Red(8),
    Green(9),
    Blue(10),
    Opacity(11),
    XOffset(12),
    YOffset(13),
    Blending(14),
    FixedColour(15),
    Choice(16, "fixed-angle", "0 = a random angle added to word 6, other = every stroke at word 6", 0, kFixedAngle),
    Hardness(17),
    Spacing(18),
};
inline constexpr KindDeclaration kBrushStrokes{
    .id = 1,
    .name = "brush-strokes",
    .family = kBrushFamily,
    .summary = "straight strokes of a soft brush at random places",
    .words = kBrushStrokesWords,
};

// Each circle's radius is a draw below radius-range plus base-radius, so the defaults 40 and 0
// give a draw below 40. BrushCircles clamps both words before reading them.
inline constexpr WordInfo kBrushCirclesWords[] = {
    Seed(3),
    Word(4, "count", "number of circles", WordUnit::None, 40),
    Word(5, "radius-range", "random part of the radius: a draw below it is added", WordUnit::Pixels, 40,
         UpTo(kLargerSide, 1, -1)),
    Word(6, "base-radius", "smallest radius", WordUnit::Pixels, 0, UpTo(kLargerSide, 1, -1)),
    Radius(7),
    Red(8),
    Green(9),
    Blue(10),
    Opacity(11),
    XOffset(12),
    YOffset(13),
    Blending(14),
    FixedColour(15),
    Choice(16, "filled", "0 = outline, other = filled disc", 0, kFilled),
    Hardness(17),
    Spacing(18),
};
inline constexpr KindDeclaration kBrushCircles{
    .id = 2,
    .name = "brush-circles",
    .family = kBrushFamily,
    .summary = "circles or discs of a soft brush at random places",
    .words = kBrushCirclesWords,
};

// BrushRectangles clamps width and height before use. A filled rectangle is drawn as h brush
// lines, one per row from its top, so its cost grows with the height.
inline constexpr WordInfo kBrushRectanglesWords[] = {
    Seed(3),
    Word(4, "count", "number of rectangles", WordUnit::None, 40),
    Word(5, "width", "rectangle width", WordUnit::Pixels, 20, UpTo(kLargerSide, 1, -1)),
    Word(6, "height", "rectangle height", WordUnit::Pixels, 20, UpTo(kLargerSide, 1, -1)),
    Radius(7),
    Red(8),
    Green(9),
    Blue(10),
    Opacity(11),
    XOffset(12),
    YOffset(13),
    Blending(14),
    FixedColour(15),
    Choice(16, "filled", "exactly 1 = filled, other = outline", 0, kFilled),
    Hardness(17),
    Spacing(18),
};
inline constexpr KindDeclaration kBrushRectangles{
    .id = 3,
    .name = "brush-rectangles",
    .family = kBrushFamily,
    .summary = "rectangles, outlined or filled, of a soft brush at random places",
    .words = kBrushRectanglesWords,
};

// Points and samples declare no clamp: BrushCurves clamps its own copies to 1..256 and leaves the
// record's words as written. Step is clamped as declared. Placing it at word 7 moves radius
// through fixed-colour one word on from the plain shapes, which is why shapes.cpp gives curves
// their own layout.
inline constexpr WordInfo kBrushCurvesWords[] = {
    Seed(3),
    Word(4, "count", "number of curves", WordUnit::None, 10),
    Word(5, "points", "control points per curve, 1..256", WordUnit::None, 4),
    Word(6, "samples", "samples along each curve, 1..256", WordUnit::None, 64),
    Word(7, "step", "largest move between control points", WordUnit::Pixels, 128, UpTo(kLargerSide)),
    Radius(8),
    Red(9),
    Green(10),
    Blue(11),
    Opacity(12),
    XOffset(13),
    YOffset(14),
    Blending(15),
    FixedColour(16),
    Hardness(17),
    Spacing(18),
};
inline constexpr KindDeclaration kBrushCurves{
    .id = 4,
    .name = "brush-curves",
    .family = kBrushFamily,
    .summary = "smooth curves of a soft brush through random control points",
    .words = kBrushCurvesWords,
};

}  // namespace vyx::kinds
