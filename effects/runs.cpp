// The run table: the function that runs each effect kind, by id, beside the
// kinds' descriptions in registry.cpp. Only the engine links it.
#include <array>

#include "common.h"
#include "effects.h"
#include "engine/effect_kind.h"

namespace vyx {
namespace {

// Every record pays for itself from the run's budget before its effect
// runs, so that even a record with nothing to draw counts against it.
template <EffectFn Effect>
void PaidRecord(Engine& e, Step& step) {
    if (PayWork(e, kWorkPerRecord)) Effect(e, step);
}

struct KindRun {
    int32_t id;
    EffectFn run;
};

// Entry i runs effect id i + 1.
constexpr std::array<KindRun, kEffectCount> kRuns = {{
    {1, PaidRecord<BrushStrokes>},
    {2, PaidRecord<BrushCircles>},
    {3, PaidRecord<BrushRectangles>},
    {4, PaidRecord<BrushCurves>},
    {5, PaidRecord<PlasmaClouds>},
    {6, PaidRecord<SwirlCells>},
    {7, PaidRecord<Blur>},
    {8, PaidRecord<ClearCanvas>},
    {9, PaidRecord<Gamma>},
    {10, PaidRecord<ChannelGains>},
    {11, PaidRecord<ColourField>},
    {12, PaidRecord<StoreCanvasInLayer>},
    {13, PaidRecord<SineWarp>},
    {14, PaidRecord<BrightnessWarp>},
    {15, PaidRecord<CompositeLayerOntoCanvas>},
    {16, PaidRecord<Ripple>},
    {17, PaidRecord<MiniTiles>},
    {18, PaidRecord<QuadMirror>},
    {19, PaidRecord<EdgeBrighten>},
    {20, PaidRecord<GlowSpots>},
    {21, PaidRecord<BlockNoise>},
    {22, PaidRecord<HeightExtrude>},
    {23, PaidRecord<LightRelief>},
    {24, PaidRecord<WavePattern>},
    {25, PaidRecord<Dilate>},
    {26, PaidRecord<Erode>},
    {27, PaidRecord<Emboss>},
    {28, PaidRecord<TintedGreyscale>},
    {29, PaidRecord<Invert>},
    {30, PaidRecord<ThresholdBand>},
    {31, PaidRecord<Contrast>},
    {32, PaidRecord<HsvScale>},
    {33, PaidRecord<CompositeCanvasOntoLayer>},
    {34, PaidRecord<SwapCanvasAndLayer>},
    {35, PaidRecord<Sharpen>},
    {36, PaidRecord<MedianDenoise>},
    {37, PaidRecord<BrushWalks>},
    {38, PaidRecord<ImageShift>},
    {39, PaidRecord<NoiseWarp>},
    {40, PaidRecord<ImageLayer>},
    {41, PaidRecord<Mirror>},
    {42, PaidRecord<GridPatterns>},
    {43, PaidRecord<BrushDots>},
    {44, PaidRecord<ChannelShift>},
    {45, PaidRecord<BulgeCells>},
    {46, PaidRecord<MotionBlur>},
    {47, PaidRecord<ImageLayer>},
    {48, PaidRecord<GradientLight>},
    {49, PaidRecord<Kaleidoscope>},
    {50, PaidRecord<Zoom>},
    {51, PaidRecord<Rotate>},
    {52, PaidRecord<SeamlessEdges>},
    {53, PaidRecord<Border>},
    {54, PaidRecord<Shear>},
    {55, PaidRecord<NoiseOctaves>},
    {56, PaidRecord<ColourStreaks>},
    {57, PaidRecord<SoftBlur>},
    {58, PaidRecord<BrushTrees>},
    {59, PaidRecord<BrushMesh>},
}};

constexpr bool InIdOrder() {
    for (size_t i = 0; i < kRuns.size(); ++i) {
        if (kRuns[i].id != static_cast<int32_t>(i + 1)) return false;
    }
    return true;
}
static_assert(InIdOrder(), "entry i of the run table runs effect id i + 1");

}  // namespace

EffectFn EffectRunner(int32_t id) {
    if (id < 1 || id > kEffectCount) return nullptr;
    return kRuns[id - 1].run;
}

}  // namespace vyx
