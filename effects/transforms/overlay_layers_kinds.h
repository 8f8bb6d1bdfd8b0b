// The kinds whose code is overlay_layers.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in overlay_layers.cpp.
// Both image layer kinds draw with it; only their defaults differ.
void ImageLayer(Engine& e, Step& step);
// Clears scratch A, draws the ramp picked by the shape word and blends it onto the canvas; the
// size is clamped only for shapes 0 and 1.
void GradientLight(Engine& e, Step& step);
// Paints the colour word, with its low and third bytes swapped into canvas order, over the outer
// rings of scratch A, then blends it.
void Border(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// Values 0 to 3 match the shape cases in GradientLight; any other value clears scratch A and
// blends it black.
inline constexpr WordValue kShapes[] = {{0, "frame"}, {1, "radial"}, {2, "vertical band"}, {3, "horizontal band"}};

// Word 3 locates the carried image: it starts at word 4 + stored-length / 4, so the default 40
// puts it at word 14, just past word 13.
inline constexpr WordInfo kImageLayerWords[] = {
    Word(3, "stored-length", "byte length of the words after word 3; set by the loader", WordUnit::None, 40),
    Opacity(4),
    XOffset(5),
    YOffset(6),
    Blending(7),
    Unread(8, 1),
    Unread(9, 0),
    Unread(10, 0),
    Unread(11, 0),
    Unread(12, 0),
    Word(13, "packed-length", "compressed length of the image; read by the loader only", WordUnit::None, 0),
};
inline constexpr KindDeclaration kImageLayer{
    .id = 40,
    .name = "image-layer",
    .family = kTransformFamily,
    .summary = "blends the image carried in the record onto the canvas",
    .words = kImageLayerWords,
};

// Same words as kImageLayerWords with other defaults for the unread words 8 to 12, so ImageLayer
// treats both kinds alike.
inline constexpr WordInfo kImageLayer2Words[] = {
    Word(3, "stored-length", "byte length of the words after word 3; set by the loader", WordUnit::None, 40),
    Opacity(4),
    XOffset(5),
    YOffset(6),
    Blending(7),
    Unread(8, 0xFFFFFF),
    Unread(9, 0),
    Unread(10, 1),
    Unread(11, 50),
    Unread(12, 1),
    Word(13, "packed-length", "compressed length of the image; read by the loader only", WordUnit::None, 0),
};
inline constexpr KindDeclaration kImageLayer2{
    .id = 47,
    .name = "image-layer-2",
    .family = kTransformFamily,
    .summary = "the image layer again, whose unread words default otherwise",
    .words = kImageLayer2Words,
};

// Bands skip the clamp: a band is n / (255 / size) wide, so size 128 across 510 pixels gives 256.
inline constexpr WordInfo kGradientLightWords[] = {
    Word(3, "size", "size of the ramp (clamped for frame and radial only)", WordUnit::Pixels, 128,
         UpTo(kLargerSide, 1, -1)),
    Red(4),
    Green(5),
    Blue(6),
    Opacity(7),
    XOffset(8),
    YOffset(9),
    Blending(10, 6),
    Choice(11, "shape", "shape; other values draw nothing", 0, kShapes),
};
inline constexpr KindDeclaration kGradientLight{
    .id = 48,
    .name = "gradient-light",
    .family = kTransformFamily,
    .summary = "a ramp of light from the edges, the centre or a band",
    .words = kGradientLightWords,
};

// Border also caps thickness at min(width, height) / 2: 100 on a 120 x 80 picture paints 40 rings.
inline constexpr WordInfo kBorderWords[] = {
    Word(3, "thickness", "thickness", WordUnit::Pixels, 1, UpTo(kLargerSide, 2)),
    Word(4, "colour", "colour as 0x00BBGGRR (red in the low byte)", WordUnit::None, 0xFFFFFF),
    Opacity(5),
    XOffset(6),
    YOffset(7),
    Blending(8, 4),
};
inline constexpr KindDeclaration kBorder{
    .id = 53,
    .name = "border",
    .family = kTransformFamily,
    .summary = "a border of one colour around the picture",
    .words = kBorderWords,
};

}  // namespace vyx::kinds
