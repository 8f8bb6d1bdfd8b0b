// Effects that move, blend and recolour whole buffers.
#include <algorithm>
#include <cstring>

#include "effects/common.h"
#include "effects/buffers/buffer_ops_kinds.h"
#include "engine/engine.h"
#include "engine/workers.h"

namespace vyx {
namespace {

// The store and swap effects name their layer in word 3.
constexpr const KindDeclaration* kLayerKinds[] = {&kinds::kStoreCanvasInLayer, &kinds::kSwapCanvasAndLayer};
enum LayerWords { kLayer = WordIndex(kLayerKinds, "layer") };
// The two compositing effects: opacity, offsets and blend mode from word 3,
// their layer in word 7.
constexpr const KindDeclaration* kCompositeKinds[] = {&kinds::kCompositeLayerOntoCanvas,
                                                      &kinds::kCompositeCanvasOntoLayer};
enum CompositeWords {
    kOpacity = WordIndex(kCompositeKinds, "opacity"),
    kCompositeLayer = WordIndex(kCompositeKinds, "layer"),
};
enum HsvWords {
    kHueFactor = WordIndex(kinds::kHsvScale, "hue"),
    kSaturationFactor = WordIndex(kinds::kHsvScale, "saturation"),
    kValueFactor = WordIndex(kinds::kHsvScale, "value"),
};

// A pixel to HSV, scaled in double precision and back, in units of about one
// pixel update.
constexpr int64_t kWorkPerScaledHsvPixel = 16;

}  // namespace

void ClearCanvas(Engine& e, Step&) {
    if (e.canvas && PayWork(e, PassWork(e, 1))) ClearImage(e, e.canvas);
}

// Effects naming a layer that does not exist leave everything as it was,
// their record words included.
void StoreCanvasInLayer(Engine& e, Step& step) {
    uint8_t* layer = e.layer(step.words[kLayer]);
    if (layer && e.canvas && PayWork(e, PassWork(e, 1))) CopyImage(e, layer, e.canvas);
}

void CompositeLayerOntoCanvas(Engine& e, Step& step) {
    uint8_t* layer = e.layer(step.words[kCompositeLayer]);
    if (!layer) return;
    const Blend blend = BlendFromWords(e, step, kOpacity);
    if (PayWork(e, BlendWork(e, blend))) CompositeOntoCanvas(e, blend, layer);
}

void CompositeCanvasOntoLayer(Engine& e, Step& step) {
    uint8_t* layer = e.layer(step.words[kCompositeLayer]);
    if (!layer) return;
    const Blend blend = BlendFromWords(e, step, kOpacity);
    if (PayWork(e, BlendWork(e, blend))) CompositeCanvasOnto(e, blend, layer);
}

void SwapCanvasAndLayer(Engine& e, Step& step) {
    uint8_t* layer = e.layer(step.words[kLayer]);
    if (layer && e.canvas && PayWork(e, PassWork(e, 1))) std::swap_ranges(e.canvas, e.canvas + e.imageBytes, layer);
}

void HsvScale(Engine& e, Step& step) {
    if (!e.canvas || !PayWork(e, PassWork(e, kWorkPerScaledHsvPixel))) return;
    const float hueUnit = 1.0f / 180;  // single precision, as stored
    const float percent = 0.01f;
    const double hueFactor = step.words[kHueFactor];
    const double saturationFactor = step.words[kSaturationFactor];
    const double valueFactor = step.words[kValueFactor];
    // Each pixel from itself alone: row bands split over the workers.
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        uint8_t* const last = e.canvas + int64_t{end} * e.rowBytes;
        for (uint8_t* p = e.canvas + e.rowOffset[begin]; p < last; p += 4) {
            Hsv hsv;
            hsv.c0 = p[0], hsv.c1 = p[1], hsv.c2 = p[2];
            PixelToHsv(hsv);
            hsv.h = static_cast<float>(hueFactor * hsv.h * hueUnit);
            hsv.s = static_cast<float>(saturationFactor * hsv.s * percent);
            hsv.v = static_cast<float>(valueFactor * hsv.v * percent);
            HsvToPixel(hsv);
            p[0] = static_cast<uint8_t>(hsv.c0);
            p[1] = static_cast<uint8_t>(hsv.c1);
            p[2] = static_cast<uint8_t>(hsv.c2);
        }
    });
}

}  // namespace vyx
