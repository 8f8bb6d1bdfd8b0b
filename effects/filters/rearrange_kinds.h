// The kinds whose code is rearrange.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in rearrange.cpp.
void MiniTiles(Engine& e, Step& step);
void QuadMirror(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// Column x of the result samples (x times (columns + 1)) mod width, and rows work the same way.
// With width 6 and columns 1, the samples are columns 0, 2, 4, 0, 2, 4, which gives two copies
// across.
inline constexpr WordInfo kMiniTilesWords[] = {
    Word(3, "columns", "copies across minus 1", WordUnit::None, 1, UpTo(Side::Width, 8)),
    Word(4, "rows", "copies down minus 1", WordUnit::None, 1, UpTo(Side::Height, 8)),
};
inline constexpr KindDeclaration kMiniTiles{
    .id = 17,
    .name = "mini-tiles",
    .family = kFilterFamily,
    .summary = "repeats the picture in smaller copies",
    .words = kMiniTilesWords,
};

// The block starts one pixel right of x and one pixel below y, and each of its sides is half the
// image's, rounded up. Images under 2 pixels on either side are left unchanged.
inline constexpr WordInfo kQuadMirrorWords[] = {
    Word(3, "x", "left edge of the mirrored block", WordUnit::Pixels, 0, UpTo(Side::Width, 2, -1)),
    Word(4, "y", "top edge of the mirrored block", WordUnit::Pixels, 0, UpTo(Side::Height, 2, -1)),
};
inline constexpr KindDeclaration kQuadMirror{
    .id = 18,
    .name = "quad-mirror",
    .family = kFilterFamily,
    .summary = "mirrors one block of the picture into the four quarters",
    .words = kQuadMirrorWords,
};

}  // namespace vyx::kinds
