// Every effect kind, in id order, each with the function that runs it: the
// one list the registry (descriptions only, in vyx_kinds) and the run table
// (the engine) are both built from. A new kind is one line here.
#pragma once
#include <array>
#include <cstddef>

#include "effects/brush/cells_kinds.h"
#include "effects/brush/grid_kinds.h"
#include "effects/brush/noise_octaves_kinds.h"
#include "effects/brush/plasma_kinds.h"
#include "effects/brush/scatter_kinds.h"
#include "effects/brush/shapes_kinds.h"
#include "effects/buffers/buffer_ops_kinds.h"
#include "effects/filters/colour_field_kinds.h"
#include "effects/filters/height_kinds.h"
#include "effects/filters/neighbourhood_kinds.h"
#include "effects/filters/overlays_kinds.h"
#include "effects/filters/rearrange_kinds.h"
#include "effects/filters/smoothing_kinds.h"
#include "effects/filters/tone_kinds.h"
#include "effects/filters/warps_kinds.h"
#include "effects/transforms/blur_kinds.h"
#include "effects/transforms/kaleidoscope_kinds.h"
#include "effects/transforms/overlay_layers_kinds.h"
#include "effects/transforms/resampling_kinds.h"
#include "effects/transforms/shifts_kinds.h"
#include "effects/transforms/streaks_kinds.h"

namespace vyx {

// Calls row(declaration, run) for every kind in id order and returns the
// results in an array. `run` is a generic lambda that calls the kind's
// effect function: its body is compiled only where a row calls it (the run
// table), so the descriptions read the declarations without linking any
// effect code.
template <class Row>
constexpr auto ListKinds(Row row) {
    // std::array deduces its element type and length from the rows, so every call of row must
    // return the same type; the length becomes the kind count, which the registry exposes as
    // kEffectCount and which bounds every lookup by id. Each row wraps its effect call in its own
    // lambda type, so PaidRecord in the run table gets one instantiation per kind. The
    // kImageLayer2 row calls ImageLayer, the same function as the kImageLayer row, so two ids
    // share one effect.
    return std::array{
        row(kinds::kBrushStrokes, [](auto& e, auto& step) { BrushStrokes(e, step); }),
        row(kinds::kBrushCircles, [](auto& e, auto& step) { BrushCircles(e, step); }),
        row(kinds::kBrushRectangles, [](auto& e, auto& step) { BrushRectangles(e, step); }),
        row(kinds::kBrushCurves, [](auto& e, auto& step) { BrushCurves(e, step); }),
        row(kinds::kPlasmaClouds, [](auto& e, auto& step) { PlasmaClouds(e, step); }),
        row(kinds::kSwirlCells, [](auto& e, auto& step) { SwirlCells(e, step); }),
        row(kinds::kBlur, [](auto& e, auto& step) { Blur(e, step); }),
        row(kinds::kClearCanvas, [](auto& e, auto& step) { ClearCanvas(e, step); }),
        row(kinds::kGamma, [](auto& e, auto& step) { Gamma(e, step); }),
        row(kinds::kChannelGains, [](auto& e, auto& step) { ChannelGains(e, step); }),
        row(kinds::kColourField, [](auto& e, auto& step) { ColourField(e, step); }),
        row(kinds::kStoreCanvasInLayer, [](auto& e, auto& step) { StoreCanvasInLayer(e, step); }),
        row(kinds::kSineWarp, [](auto& e, auto& step) { SineWarp(e, step); }),
        row(kinds::kBrightnessWarp, [](auto& e, auto& step) { BrightnessWarp(e, step); }),
        row(kinds::kCompositeLayerOntoCanvas, [](auto& e, auto& step) { CompositeLayerOntoCanvas(e, step); }),
        row(kinds::kRipple, [](auto& e, auto& step) { Ripple(e, step); }),
        row(kinds::kMiniTiles, [](auto& e, auto& step) { MiniTiles(e, step); }),
        row(kinds::kQuadMirror, [](auto& e, auto& step) { QuadMirror(e, step); }),
        row(kinds::kEdgeBrighten, [](auto& e, auto& step) { EdgeBrighten(e, step); }),
        row(kinds::kGlowSpots, [](auto& e, auto& step) { GlowSpots(e, step); }),
        row(kinds::kBlockNoise, [](auto& e, auto& step) { BlockNoise(e, step); }),
        row(kinds::kHeightExtrude, [](auto& e, auto& step) { HeightExtrude(e, step); }),
        row(kinds::kLightRelief, [](auto& e, auto& step) { LightRelief(e, step); }),
        row(kinds::kWavePattern, [](auto& e, auto& step) { WavePattern(e, step); }),
        row(kinds::kDilate, [](auto& e, auto& step) { Dilate(e, step); }),
        row(kinds::kErode, [](auto& e, auto& step) { Erode(e, step); }),
        row(kinds::kEmboss, [](auto& e, auto& step) { Emboss(e, step); }),
        row(kinds::kTintedGreyscale, [](auto& e, auto& step) { TintedGreyscale(e, step); }),
        row(kinds::kInvert, [](auto& e, auto& step) { Invert(e, step); }),
        row(kinds::kThresholdBand, [](auto& e, auto& step) { ThresholdBand(e, step); }),
        row(kinds::kContrast, [](auto& e, auto& step) { Contrast(e, step); }),
        row(kinds::kHsvScale, [](auto& e, auto& step) { HsvScale(e, step); }),
        row(kinds::kCompositeCanvasOntoLayer, [](auto& e, auto& step) { CompositeCanvasOntoLayer(e, step); }),
        row(kinds::kSwapCanvasAndLayer, [](auto& e, auto& step) { SwapCanvasAndLayer(e, step); }),
        row(kinds::kSharpen, [](auto& e, auto& step) { Sharpen(e, step); }),
        row(kinds::kMedianDenoise, [](auto& e, auto& step) { MedianDenoise(e, step); }),
        row(kinds::kBrushWalks, [](auto& e, auto& step) { BrushWalks(e, step); }),
        row(kinds::kImageShift, [](auto& e, auto& step) { ImageShift(e, step); }),
        row(kinds::kNoiseWarp, [](auto& e, auto& step) { NoiseWarp(e, step); }),
        row(kinds::kImageLayer, [](auto& e, auto& step) { ImageLayer(e, step); }),
        row(kinds::kMirror, [](auto& e, auto& step) { Mirror(e, step); }),
        row(kinds::kGridPatterns, [](auto& e, auto& step) { GridPatterns(e, step); }),
        row(kinds::kBrushDots, [](auto& e, auto& step) { BrushDots(e, step); }),
        row(kinds::kChannelShift, [](auto& e, auto& step) { ChannelShift(e, step); }),
        row(kinds::kBulgeCells, [](auto& e, auto& step) { BulgeCells(e, step); }),
        row(kinds::kMotionBlur, [](auto& e, auto& step) { MotionBlur(e, step); }),
        row(kinds::kImageLayer2, [](auto& e, auto& step) { ImageLayer(e, step); }),
        row(kinds::kGradientLight, [](auto& e, auto& step) { GradientLight(e, step); }),
        row(kinds::kKaleidoscope, [](auto& e, auto& step) { Kaleidoscope(e, step); }),
        row(kinds::kZoom, [](auto& e, auto& step) { Zoom(e, step); }),
        row(kinds::kRotate, [](auto& e, auto& step) { Rotate(e, step); }),
        row(kinds::kSeamlessEdges, [](auto& e, auto& step) { SeamlessEdges(e, step); }),
        row(kinds::kBorder, [](auto& e, auto& step) { Border(e, step); }),
        row(kinds::kShear, [](auto& e, auto& step) { Shear(e, step); }),
        row(kinds::kNoiseOctaves, [](auto& e, auto& step) { NoiseOctaves(e, step); }),
        row(kinds::kColourStreaks, [](auto& e, auto& step) { ColourStreaks(e, step); }),
        row(kinds::kSoftBlur, [](auto& e, auto& step) { SoftBlur(e, step); }),
        row(kinds::kBrushTrees, [](auto& e, auto& step) { BrushTrees(e, step); }),
        row(kinds::kBrushMesh, [](auto& e, auto& step) { BrushMesh(e, step); }),
    };
}

// Entry i of the list declares effect id i + 1.
constexpr bool ListedInIdOrder() {
    // The row lambda ignores its run argument and never calls it, so no effect body is
    // instantiated and the whole list can be built during constant evaluation; the result is just
    // the declared ids in list order.
    const auto ids = ListKinds([](const KindDeclaration& kind, auto) { return kind.id; });
    // One pass compares each position with the id it must carry, so a gap, a duplicate or a
    // swapped pair all fail at the first position where they differ. For example, kImageLayer2 is
    // the 47th row, so ids[46] must equal 47, and the last of the 59 rows must declare 59.
    for (size_t i = 0; i < ids.size(); ++i) {
        // The cast to int32_t makes the comparison between like types, since i is a size_t.
        if (ids[i] != static_cast<int32_t>(i + 1)) return false;
    }
    // Reaching here proves the ids run 1 .. N with no gaps or repeats. That is what lets
    // FindKindDeclaration, FindEffectKind and EffectRunner each map an id to entry id - 1 after a
    // single range check, with no search.
    return true;
}
// Checked whenever this header is compiled, so a row added out of place, or with a reused id,
// stops the build. Without this check it would compile, and the registry's descriptions and the
// run table would pair ids with the wrong kinds.
static_assert(ListedInIdOrder(), "entry i of the kind list declares effect id i + 1");

}  // namespace vyx
