// The kinds whose code is kaleidoscope.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in kaleidoscope.cpp.
void Kaleidoscope(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

inline constexpr WordValue kTileSets[] = {{0, "square"}, {1, "triangular"}};

inline constexpr WordInfo kKaleidoscopeWords[] = {
    Word(3, "x", "left edge of the source region", WordUnit::Pixels, 0, UpTo(Side::Width, 1, -1)),
    Word(4, "y", "top edge of the source region", WordUnit::Pixels, 0, UpTo(Side::Height, 1, -1)),
    Word(5, "cells", "cells per side", WordUnit::None, 2, UpTo(kLargerSide, 16)),
    Choice(6, "set", "0 = square set, other = triangular", 0, kTileSets),
};
inline constexpr KindDeclaration kKaleidoscope{
    .id = 49,
    .name = "kaleidoscope",
    .family = kTransformFamily,
    .summary = "mirrored tiles of one region of the picture",
    .words = kKaleidoscopeWords,
};

}  // namespace vyx::kinds
