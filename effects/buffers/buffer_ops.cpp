// Effects that move, blend and recolour whole buffers.
#include <algorithm>
#include <cstring>

#include "effects/common.h"
#include "effects/effects.h"
#include "engine/engine.h"
#include "engine/workers.h"

namespace vyx {
namespace {

// Word layout of the two compositing effects.
constexpr int kOpacityWord = 3;
constexpr int kLayerWord = 7;

}  // namespace

void ClearCanvas(Engine& e, Step&) {
    if (e.canvas) ClearImage(e, e.canvas);
}

// Effects naming a layer that does not exist leave everything as it was,
// their record words included.
void StoreCanvasInLayer(Engine& e, Step& step) {
    int32_t* const words = step.words.data();
    uint8_t* layer = e.layer(words[3]);
    if (layer && e.canvas) CopyImage(e, layer, e.canvas);
}

void CompositeLayerOntoCanvas(Engine& e, Step& step) {
    int32_t* const words = step.words.data();
    uint8_t* layer = e.layer(words[kLayerWord]);
    if (!layer) return;
    const Blend blend = BlendFromWords(e, step, kOpacityWord);
    CompositeOntoCanvas(e, blend, layer);
}

void CompositeCanvasOntoLayer(Engine& e, Step& step) {
    int32_t* const words = step.words.data();
    uint8_t* layer = e.layer(words[kLayerWord]);
    if (!layer) return;
    const Blend blend = BlendFromWords(e, step, kOpacityWord);
    CompositeCanvasOnto(e, blend, layer);
}

void SwapCanvasAndLayer(Engine& e, Step& step) {
    int32_t* const words = step.words.data();
    uint8_t* layer = e.layer(words[3]);
    if (layer && e.canvas) std::swap_ranges(e.canvas, e.canvas + e.imageBytes, layer);
}

void HsvScale(Engine& e, Step& step) {
    int32_t* const words = step.words.data();
    if (!e.canvas) return;
    const float hueUnit = 1.0f / 180;  // single precision, as stored
    const float percent = 0.01f;
    const double hueFactor = words[3], saturationFactor = words[4], valueFactor = words[5];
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
