#include "engine/effect_kind.h"

#include <algorithm>
#include <array>

#include "common.h"
#include "effects.h"

namespace vyx {
namespace {

// Default parameter words (word 3 onward) of every effect kind.
constexpr int32_t kBrushStrokes[] = {0, 80, 40, 45, 1, 255, 255, 255, 255, 0, 0, 0, 0, 0, 50, 1};
constexpr int32_t kBrushCircles[] = {0, 40, 40, 0, 1, 255, 255, 255, 255, 0, 0, 0, 0, 0, 50, 1};
constexpr int32_t kBrushRectangles[] = {0, 40, 20, 20, 1, 255, 255, 255, 255, 0, 0, 0, 0, 0, 50, 1};
constexpr int32_t kBrushCurves[] = {0, 10, 4, 64, 128, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50, 1};
constexpr int32_t kPlasmaClouds[] = {0, 50, 255, 255, 255, 255, 0, 0, 0, 1};
constexpr int32_t kSwirlCells[] = {120, 1, 1, 50, 1};
constexpr int32_t kBlur[] = {1, 0};
constexpr int32_t kClearCanvas[] = {0};
constexpr int32_t kGamma[] = {100};
constexpr int32_t kChannelGains[] = {100, 100, 100};
constexpr int32_t kColourField[] = {0, 64, 64, 255, 255, 255, 255, 0, 0, 0, 0, 1};
constexpr int32_t kStoreCanvasInLayer[] = {0};
constexpr int32_t kSineWarp[] = {32, 32, 2, 2, 0, 0, 1};
constexpr int32_t kBrightnessWarp[] = {32, 32, 16, 16, 1, 0};
constexpr int32_t kCompositeLayerOntoCanvas[] = {255, 0, 0, 0, 0};
constexpr int32_t kRipple[] = {255, 32, 1, 0};
constexpr int32_t kMiniTiles[] = {1, 1};
constexpr int32_t kQuadMirror[] = {0, 0};
constexpr int32_t kEdgeBrighten[] = {25, 0, 0};
constexpr int32_t kGlowSpots[] = {0, 50, 40, 0, 255, 255, 255, 255, 0, 0, 0, 0};
constexpr int32_t kBlockNoise[] = {0, 1, 1, 0, 255, 255, 255, 255, 0, 0, 0, 0};
constexpr int32_t kHeightExtrude[] = {16, 0, 0};
constexpr int32_t kLightRelief[] = {8, 45, 100, 0, 1, 0};
constexpr int32_t kWavePattern[] = {1, 1, 128, 128, 255, 255, 255, 255, 0, 0, 0};
constexpr int32_t kDilate[] = {1};
constexpr int32_t kErode[] = {1};
constexpr int32_t kEmboss[] = {128, 1, 1};
constexpr int32_t kTintedGreyscale[] = {256, 256, 256};
constexpr int32_t kInvert[] = {0};
constexpr int32_t kThresholdBand[] = {64, 192, 0};
constexpr int32_t kContrast[] = {100};
constexpr int32_t kHsvScale[] = {180, 100, 100};
constexpr int32_t kCompositeCanvasOntoLayer[] = {255, 0, 0, 0, 0};
constexpr int32_t kSwapCanvasAndLayer[] = {0};
constexpr int32_t kSharpen[] = {1, 1, 0};
constexpr int32_t kMedianDenoise[] = {0};
constexpr int32_t kBrushWalks[] = {0, 50, 128, 5, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50};
constexpr int32_t kImageShift[] = {0, 0};
constexpr int32_t kNoiseWarp[] = {0, 64, 2};
constexpr int32_t kImageLayer[] = {40, 255, 0, 0, 0, 1, 0, 0, 0, 0, 0};
constexpr int32_t kMirror[] = {0, 0};
constexpr int32_t kGridPatterns[] = {4, 4, 1, 0, 255, 0, 0, 0, 50, 1, 0};
constexpr int32_t kBrushDots[] = {0, 250, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50};
constexpr int32_t kChannelShift[] = {0, 0, 0, 0, 0, 0};
constexpr int32_t kBulgeCells[] = {120, 1, 1, 0, 1};
constexpr int32_t kMotionBlur[] = {5, 90};
constexpr int32_t kImageLayer2[] = {40, 255, 0, 0, 0, 0xFFFFFF, 0, 1, 50, 1, 0};
constexpr int32_t kGradientLight[] = {128, 255, 255, 255, 255, 0, 0, 6, 0};
constexpr int32_t kKaleidoscope[] = {0, 0, 2, 0};
constexpr int32_t kZoom[] = {100, 0, 0, 1, 0};
constexpr int32_t kRotate[] = {0, 100, 1};
constexpr int32_t kSeamlessEdges[] = {1};
constexpr int32_t kBorder[] = {1, 0xFFFFFF, 255, 0, 0, 4};
constexpr int32_t kShear[] = {0, 0};
constexpr int32_t kNoiseOctaves[] = {0, 255, 255, 255, 255, 0, 0, 0, 0, 1};
constexpr int32_t kColourStreaks[] = {0, 20, 0, 0, 0, 0, 0};
constexpr int32_t kSoftBlur[] = {1, 50, 1};
constexpr int32_t kBrushTrees[] = {0, 16, 4, 3, 0, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50, 1, 50};
constexpr int32_t kBrushMesh[] = {0, 80, 5, 1, 1, 255, 255, 255, 50, 1, 255, 0, 0, 0};

// Every record pays for itself from the run's budget before its effect
// runs, so that even a record with nothing to draw counts against it.
template <EffectFn Effect>
void PaidRecord(Engine& e, Step& step) {
    if (PayWork(e, kWorkPerRecord)) Effect(e, step);
}

template <EffectFn Effect, size_t N>
constexpr EffectKind Kind(int32_t id, std::string_view name, const int32_t (&defaults)[N]) {
    return {id, name, static_cast<int32_t>((3 + N) * 4), defaults, PaidRecord<Effect>};
}

// The registry: entry i describes effect id i + 1.
constexpr std::array<EffectKind, kEffectCount> kKinds = {{
    Kind<BrushStrokes>(1, "brush-strokes", kBrushStrokes),
    Kind<BrushCircles>(2, "brush-circles", kBrushCircles),
    Kind<BrushRectangles>(3, "brush-rectangles", kBrushRectangles),
    Kind<BrushCurves>(4, "brush-curves", kBrushCurves),
    Kind<PlasmaClouds>(5, "plasma-clouds", kPlasmaClouds),
    Kind<SwirlCells>(6, "swirl-cells", kSwirlCells),
    Kind<Blur>(7, "blur", kBlur),
    Kind<ClearCanvas>(8, "clear-canvas", kClearCanvas),
    Kind<Gamma>(9, "gamma", kGamma),
    Kind<ChannelGains>(10, "channel-gains", kChannelGains),
    Kind<ColourField>(11, "colour-field", kColourField),
    Kind<StoreCanvasInLayer>(12, "store-canvas-in-layer", kStoreCanvasInLayer),
    Kind<SineWarp>(13, "sine-warp", kSineWarp),
    Kind<BrightnessWarp>(14, "brightness-warp", kBrightnessWarp),
    Kind<CompositeLayerOntoCanvas>(15, "composite-layer-onto-canvas", kCompositeLayerOntoCanvas),
    Kind<Ripple>(16, "ripple", kRipple),
    Kind<MiniTiles>(17, "mini-tiles", kMiniTiles),
    Kind<QuadMirror>(18, "quad-mirror", kQuadMirror),
    Kind<EdgeBrighten>(19, "edge-brighten", kEdgeBrighten),
    Kind<GlowSpots>(20, "glow-spots", kGlowSpots),
    Kind<BlockNoise>(21, "block-noise", kBlockNoise),
    Kind<HeightExtrude>(22, "height-extrude", kHeightExtrude),
    Kind<LightRelief>(23, "light-relief", kLightRelief),
    Kind<WavePattern>(24, "wave-pattern", kWavePattern),
    Kind<Dilate>(25, "dilate", kDilate),
    Kind<Erode>(26, "erode", kErode),
    Kind<Emboss>(27, "emboss", kEmboss),
    Kind<TintedGreyscale>(28, "tinted-greyscale", kTintedGreyscale),
    Kind<Invert>(29, "invert", kInvert),
    Kind<ThresholdBand>(30, "threshold-band", kThresholdBand),
    Kind<Contrast>(31, "contrast", kContrast),
    Kind<HsvScale>(32, "hsv-scale", kHsvScale),
    Kind<CompositeCanvasOntoLayer>(33, "composite-canvas-onto-layer", kCompositeCanvasOntoLayer),
    Kind<SwapCanvasAndLayer>(34, "swap-canvas-and-layer", kSwapCanvasAndLayer),
    Kind<Sharpen>(35, "sharpen", kSharpen),
    Kind<MedianDenoise>(36, "median-denoise", kMedianDenoise),
    Kind<BrushWalks>(37, "brush-walks", kBrushWalks),
    Kind<ImageShift>(38, "image-shift", kImageShift),
    Kind<NoiseWarp>(39, "noise-warp", kNoiseWarp),
    Kind<ImageLayer>(40, "image-layer", kImageLayer),
    Kind<Mirror>(41, "mirror", kMirror),
    Kind<GridPatterns>(42, "grid-patterns", kGridPatterns),
    Kind<BrushDots>(43, "brush-dots", kBrushDots),
    Kind<ChannelShift>(44, "channel-shift", kChannelShift),
    Kind<BulgeCells>(45, "bulge-cells", kBulgeCells),
    Kind<MotionBlur>(46, "motion-blur", kMotionBlur),
    Kind<ImageLayer>(47, "image-layer-2", kImageLayer2),
    Kind<GradientLight>(48, "gradient-light", kGradientLight),
    Kind<Kaleidoscope>(49, "kaleidoscope", kKaleidoscope),
    Kind<Zoom>(50, "zoom", kZoom),
    Kind<Rotate>(51, "rotate", kRotate),
    Kind<SeamlessEdges>(52, "seamless-edges", kSeamlessEdges),
    Kind<Border>(53, "border", kBorder),
    Kind<Shear>(54, "shear", kShear),
    Kind<NoiseOctaves>(55, "noise-octaves", kNoiseOctaves),
    Kind<ColourStreaks>(56, "colour-streaks", kColourStreaks),
    Kind<SoftBlur>(57, "soft-blur", kSoftBlur),
    Kind<BrushTrees>(58, "brush-trees", kBrushTrees),
    Kind<BrushMesh>(59, "brush-mesh", kBrushMesh),
}};

}  // namespace

const EffectKind* FindEffectKind(int32_t id) {
    if (id < 1 || id > kEffectCount) return nullptr;
    return &kKinds[id - 1];
}

const EffectKind* FindEffectKindByName(std::string_view name) {
    auto it = std::find_if(kKinds.begin(), kKinds.end(), [&](const EffectKind& k) { return k.name == name; });
    return it == kKinds.end() ? nullptr : &*it;
}

Record DefaultRecord(const EffectKind& kind) {
    Record r(kind.size / 4);
    r[0] = kind.size;
    r[1] = kind.id;
    r[2] = 0;
    std::copy(kind.defaults, kind.defaults + r.size() - 3, r.begin() + 3);
    return r;
}

}  // namespace vyx
