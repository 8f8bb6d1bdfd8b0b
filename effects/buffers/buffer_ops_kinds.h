// The kinds whose code is buffer_ops.cpp: their declarations and their effect functions.
#pragma once
#include "effects/kind_declaration.h"

namespace vyx {

// The effects, in buffer_ops.cpp.
void ClearCanvas(Engine& e, Step& step);
void StoreCanvasInLayer(Engine& e, Step& step);
void CompositeLayerOntoCanvas(Engine& e, Step& step);
void HsvScale(Engine& e, Step& step);
void CompositeCanvasOntoLayer(Engine& e, Step& step);
void SwapCanvasAndLayer(Engine& e, Step& step);

}  // namespace vyx

namespace vyx::kinds {
using namespace declare;

// ClearCanvas takes no word from its step, so word 3 is declared only as unread.
inline constexpr WordInfo kClearCanvasWords[] = {Unread(3, 0)};
inline constexpr KindDeclaration kClearCanvas{
    .id = 8,
    .name = "clear-canvas",
    .family = kBufferFamily,
    .summary = "clears the canvas to black",
    .words = kClearCanvasWords,
};

// Store and swap both read their layer from word 3. When e.layer finds no such layer, they change
// nothing, record words included.
inline constexpr WordInfo kStoreCanvasInLayerWords[] = {Layer(3, "layer buffer the canvas is copied to, from 0")};
inline constexpr KindDeclaration kStoreCanvasInLayer{
    .id = 12,
    .name = "store-canvas-in-layer",
    .family = kBufferFamily,
    .summary = "copies the canvas into a layer buffer",
    .words = kStoreCanvasInLayerWords,
};

// Words 3 to 6 are the run BlendFromWords reads, clamping the two offsets and writing them back.
// The layer follows at word 7, and a missing layer ends the effect before any clamp happens.
inline constexpr WordInfo kCompositeLayerOntoCanvasWords[] = {
    Opacity(3), XOffset(4), YOffset(5), Blending(6), Layer(7, "layer buffer blended onto the canvas, from 0"),
};
inline constexpr KindDeclaration kCompositeLayerOntoCanvas{
    .id = 15,
    .name = "composite-layer-onto-canvas",
    .family = kBufferFamily,
    .summary = "blends a layer buffer onto the canvas",
    .words = kCompositeLayerOntoCanvasWords,
};

// HsvScale multiplies hue by word 3 / 180, and saturation and value by words 4 and 5 / 100, with
// no clamp. For example, hue 360 doubles each hue and saturation 50 halves each saturation.
inline constexpr WordInfo kHsvScaleWords[] = {
    Word(3, "hue", "hue factor in 1/180 (180 = unchanged)", WordUnit::None, 180),
    Word(4, "saturation", "saturation factor (100 = unchanged)", WordUnit::Percent, 100),
    Word(5, "value", "value factor (100 = unchanged)", WordUnit::Percent, 100),
};
inline constexpr KindDeclaration kHsvScale{
    .id = 32,
    .name = "hsv-scale",
    .family = kBufferFamily,
    .summary = "scales hue, saturation and value",
    .words = kHsvScaleWords,
};

// This uses the same word layout as compositing onto the canvas, so kCompositeKinds in
// buffer_ops.cpp finds opacity and layer at one index for both kinds.
inline constexpr WordInfo kCompositeCanvasOntoLayerWords[] = {
    Opacity(3), XOffset(4), YOffset(5), Blending(6), Layer(7, "layer buffer the canvas is blended onto, from 0"),
};
inline constexpr KindDeclaration kCompositeCanvasOntoLayer{
    .id = 33,
    .name = "composite-canvas-onto-layer",
    .family = kBufferFamily,
    .summary = "blends the canvas onto a layer buffer",
    .words = kCompositeCanvasOntoLayerWords,
};

inline constexpr WordInfo kSwapCanvasAndLayerWords[] = {Layer(3, "layer buffer exchanged with the canvas, from 0")};
inline constexpr KindDeclaration kSwapCanvasAndLayer{
    .id = 34,
    .name = "swap-canvas-and-layer",
    .family = kBufferFamily,
    .summary = "exchanges the canvas and a layer buffer",
    .words = kSwapCanvasAndLayerWords,
};

}  // namespace vyx::kinds
