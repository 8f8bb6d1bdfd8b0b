// The run table: the function that runs each effect kind, by id, beside the
// kinds' descriptions in registry.cpp. Only the engine links it.
#include <array>

#include "effects.h"
#include "engine/effect_kind.h"

namespace vyx {
namespace {

struct KindRun {
    int32_t id;
    EffectFn run;
};

// Entry i runs effect id i + 1.
constexpr std::array<KindRun, kEffectCount> kRuns = {{
    {1, BrushStrokes},
    {2, BrushCircles},
    {3, BrushRectangles},
    {4, BrushCurves},
    {5, PlasmaClouds},
    {6, SwirlCells},
    {7, Blur},
    {8, ClearCanvas},
    {9, Gamma},
    {10, ChannelGains},
    {11, ColourField},
    {12, StoreCanvasInLayer},
    {13, SineWarp},
    {14, BrightnessWarp},
    {15, CompositeLayerOntoCanvas},
    {16, Ripple},
    {17, MiniTiles},
    {18, QuadMirror},
    {19, EdgeBrighten},
    {20, GlowSpots},
    {21, BlockNoise},
    {22, HeightExtrude},
    {23, LightRelief},
    {24, WavePattern},
    {25, Dilate},
    {26, Erode},
    {27, Emboss},
    {28, TintedGreyscale},
    {29, Invert},
    {30, ThresholdBand},
    {31, Contrast},
    {32, HsvScale},
    {33, CompositeCanvasOntoLayer},
    {34, SwapCanvasAndLayer},
    {35, Sharpen},
    {36, MedianDenoise},
    {37, BrushWalks},
    {38, ImageShift},
    {39, NoiseWarp},
    {40, ImageLayer},
    {41, Mirror},
    {42, GridPatterns},
    {43, BrushDots},
    {44, ChannelShift},
    {45, BulgeCells},
    {46, MotionBlur},
    {47, ImageLayer},
    {48, GradientLight},
    {49, Kaleidoscope},
    {50, Zoom},
    {51, Rotate},
    {52, SeamlessEdges},
    {53, Border},
    {54, Shear},
    {55, NoiseOctaves},
    {56, ColourStreaks},
    {57, SoftBlur},
    {58, BrushTrees},
    {59, BrushMesh},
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
