// The kinds whose code is scatter.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in scatter.cpp.
void BrushWalks(Engine& e, Step& step);
void BrushDots(Engine& e, Step& step);
void BrushTrees(Engine& e, Step& step);
void BrushMesh(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

inline constexpr WordInfo kBrushWalksWords[] = {
    Seed(3),
    Word(4, "count", "number of walks", WordUnit::None, 50),
    Word(5, "length", "bound of the steps per walk; also the margin for start points", WordUnit::Pixels, 128,
         UpTo(kLargerSide)),
    Word(6, "wander", "bound of the per-step draws", WordUnit::None, 5),
    Radius(7),
    Red(8),
    Green(9),
    Blue(10),
    Opacity(11),
    XOffset(12),
    YOffset(13),
    Blending(14),
    FixedColour(15),
    Hardness(16),
};
// ClampDeclared and FindEffectWord take a record's id word and look up this number to reach the
// word table below.
inline constexpr KindDeclaration kBrushWalks{
    .id = 37,
    .name = "brush-walks",
    .family = kBrushFamily,
    .summary = "random walks of a soft brush",
    .words = kBrushWalksWords,
};

// Unlike the other brush kinds here, the brush radius is a plain word 5 rather than Radius(), and
// it declares no clamp. The blend words run from 9 to 12.
inline constexpr WordInfo kBrushDotsWords[] = {
    Seed(3),
    Word(4, "count", "number of dots", WordUnit::None, 250),
    Word(5, "radius", "brush radius; also the margin for positions", WordUnit::Pixels, 1),
    Red(6),
    Green(7),
    Blue(8),
    Opacity(9),
    XOffset(10),
    YOffset(11),
    Blending(12),
    FixedColour(13),
    Hardness(14),
};
inline constexpr KindDeclaration kBrushDots{
    .id = 43,
    .name = "brush-dots",
    .family = kBrushFamily,
    .summary = "dots of a soft brush at random places",
    .words = kBrushDotsWords,
};

// Depth's description gives 0..10, but no clamp is declared for it. By the formula in its
// description, the default shrink of 50 makes each branch 1 / (1 + 50 / 100) of its parent, about
// two thirds, and 100 keeps branches at the parent's length.
inline constexpr WordInfo kBrushTreesWords[] = {
    Seed(3),
    Word(4, "count", "number of trees", WordUnit::None, 16),
    Word(5, "trunk", "trunk length", WordUnit::Pixels, 4, UpTo(kLargerSide, 1, -1)),
    Word(6, "depth", "levels of forking, 0..10", WordUnit::None, 3),
    Word(7, "angle", "angle offset", WordUnit::Degrees, 0),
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
    Word(19, "shrink", "branches are 1 / (1 + (100 - word 19) / 100) of their parent", WordUnit::Percent, 50),
};
inline constexpr KindDeclaration kBrushTrees{
    .id = 58,
    .name = "brush-trees",
    .family = kBrushFamily,
    .summary = "branching trees of a soft brush",
    .words = kBrushTreesWords,
};

// Mesh has no FixedColour word and puts Hardness and Spacing before Opacity, so its blend run is
// 13 to 16. Cell and jitter are clamped against the larger side with their own UpTo arguments.
inline constexpr WordInfo kBrushMeshWords[] = {
    Seed(3),
    Word(4, "cell", "cell size", WordUnit::Pixels, 80, UpTo(kLargerSide, 2)),
    Word(5, "jitter", "jitter of the knots", WordUnit::Pixels, 5, UpTo(kLargerSide, 4)),
    Word(6, "knot-radius", "brush radius of the knots", WordUnit::Pixels, 1),
    Word(7, "line-radius", "brush radius of the lines", WordUnit::Pixels, 1),
    Red(8),
    Green(9),
    Blue(10),
    Hardness(11),
    Spacing(12),
    Opacity(13),
    XOffset(14),
    YOffset(15),
    Blending(16),
};
inline constexpr KindDeclaration kBrushMesh{
    .id = 59,
    .name = "brush-mesh",
    .family = kBrushFamily,
    .summary = "a jittered mesh of knots and lines of a soft brush",
    .words = kBrushMeshWords,
};

}  // namespace vyx::kinds
