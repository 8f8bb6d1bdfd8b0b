// The kinds whose code is cells.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in cells.cpp.
void SwirlCells(Engine& e, Step& step);
// Sets each cell's exponent to strength times 1/360, so with fixed strength the default 120 gives
// 1/3; a pixel inside a cell's ellipse then samples its offset times sin(1.57 d / r) raised to
// that exponent.
void BulgeCells(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// Any nonzero word 7 counts as fixed, not only the listed 1.
inline constexpr WordValue kCellStrength[] = {{0, "random per cell"}, {1, "fixed"}};

// With fixed strength the centre turns by minus word 3 times 1.5 degrees, so 120 gives minus 180
// degrees. Otherwise each cell draws r below 120 and a sign, and turns by r + word 3 − 60 units,
// which is 60 to 179 units for 120.
inline constexpr WordInfo kSwirlCellsWords[] = {
    Word(3, "strength", "swirl angle in units of 1.5 degrees", WordUnit::None, 120),
    Word(4, "columns", "columns of cells", WordUnit::None, 1, UpTo(Side::Width, 16)),
    Word(5, "rows", "rows of cells", WordUnit::None, 1, UpTo(Side::Height, 16)),
    Seed(6, 50),
    Choice(7, "fixed-strength", "0 = random strength per cell, other = word 3 for every cell", 1, kCellStrength),
};
inline constexpr KindDeclaration kSwirlCells{
    .id = 6,
    .name = "swirl-cells",
    .family = kBrushFamily,
    .summary = "a grid of cells whose pixels swirl about each cell's centre",
    .words = kSwirlCellsWords,
};

inline constexpr WordInfo kBulgeCellsWords[] = {
    Word(3, "strength", "bulge exponent in units of 1/360", WordUnit::None, 120),
    Word(4, "columns", "columns of cells", WordUnit::None, 1, UpTo(Side::Width, 16)),
    Word(5, "rows", "rows of cells", WordUnit::None, 1, UpTo(Side::Height, 16)),
    Seed(6, 0),
    Choice(7, "fixed-strength", "0 = random strength per cell, other = word 3 for every cell", 1, kCellStrength),
};
inline constexpr KindDeclaration kBulgeCells{
    .id = 45,
    .name = "bulge-cells",
    .family = kBrushFamily,
    .summary = "a grid of cells whose pixels bulge from each cell's centre",
    .words = kBulgeCellsWords,
};

}  // namespace vyx::kinds
