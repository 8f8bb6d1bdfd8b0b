// The kinds whose code is grid.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in grid.cpp.
void GridPatterns(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// Only dots, value 5, add a whole pixel pass to the work paid up front. They also read the spacing
// word as their gap to the cell edges.
inline constexpr WordValue kPatterns[] = {{0, "checkerboard"},       {1, "bricks"},           {2, "grid lines"},
                                          {3, "horizontal stripes"}, {4, "vertical stripes"}, {5, "dots"}};

// Cells are width / columns by height / rows. A 400-pixel-wide image with 4 columns gets 100-pixel
// cells, so its checkerboard squares and vertical stripes are 50 pixels wide. A zero in either
// word draws no pattern, though invert and blending still run.
inline constexpr WordInfo kGridPatternsWords[] = {
    Word(3, "columns", "cells across", WordUnit::None, 4, UpTo(Side::Width, 4)),
    Word(4, "rows", "cells down", WordUnit::None, 4, UpTo(Side::Height, 4)),
    Radius(5),
    Choice(6, "pattern", "pattern; other values draw nothing", 0, kPatterns),
    Opacity(7),
    XOffset(8),
    YOffset(9),
    Blending(10),
    Hardness(11),
    Word(12, "spacing", "stamp spacing; for dots also their gap to the cell edge", WordUnit::Pixels, 1),
    Choice(13, "invert", "exactly 1 = complement the pattern before blending", 0, kYesNo),
};
inline constexpr KindDeclaration kGridPatterns{
    .id = 42,
    .name = "grid-patterns",
    .family = kBrushFamily,
    .summary = "checkerboards, bricks, grid lines, stripes or dots",
    .words = kGridPatternsWords,
};

}  // namespace vyx::kinds
