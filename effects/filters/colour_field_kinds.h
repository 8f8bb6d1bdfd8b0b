// The kinds whose code is colour_field.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in colour_field.cpp.
void ColourField(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// ColourField finds these words by name through WordIndex. It passes cell width and height through
// ClampDeclared before using them, and a result of zero returns with the canvas untouched. Colour
// mode 0 takes three random draws per grid node and any other mode takes one. The interpolation
// default of 1 gives the cosine-eased blend.
inline constexpr WordInfo kColourFieldWords[] = {
    Seed(3),
    Word(4, "cell-width", "cell width", WordUnit::Pixels, 64,
         {ClampKind::Unsigned, SideBound(Side::Width, 64), SideBound(Side::Width, 2)}),
    Word(5, "cell-height", "cell height", WordUnit::Pixels, 64,
         {ClampKind::Unsigned, SideBound(Side::Height, 64), SideBound(Side::Height, 2)}),
    Red(6),
    Green(7),
    Blue(8),
    Opacity(9),
    XOffset(10),
    YOffset(11),
    Blending(12),
    Choice(13, "colour-mode", "0 = random channels, other = one random darkening of the level colour", 0, kNodeColour),
    Choice(14, "interpolation", "0 = linear, 2 = bicubic, other = cosine", 1, kInterpolation),
};
// The effect's WordIndex lookups read the word list through this declaration, so its word numbers
// follow any change made here.
inline constexpr KindDeclaration kColourField{
    .id = 11,
    .name = "colour-field",
    .family = kFilterFamily,
    .summary = "a smooth colour field between random nodes of a grid",
    .words = kColourFieldWords,
};

}  // namespace vyx::kinds
