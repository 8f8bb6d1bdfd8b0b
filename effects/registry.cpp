#include "engine/effect_kind.h"

#include <algorithm>
#include <array>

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

template <size_t N>
constexpr EffectKind Kind(int32_t id, std::string_view name, const int32_t (&defaults)[N], EffectFn run) {
    return {id, name, static_cast<int32_t>((3 + N) * 4), defaults, run};
}

// The registry: entry i describes effect id i + 1.
constexpr std::array<EffectKind, kEffectCount> kKinds = {{
    Kind(1, "brush-strokes", kBrushStrokes, BrushStrokes),
    Kind(2, "brush-circles", kBrushCircles, BrushCircles),
    Kind(3, "brush-rectangles", kBrushRectangles, BrushRectangles),
    Kind(4, "brush-curves", kBrushCurves, BrushCurves),
    Kind(5, "plasma-clouds", kPlasmaClouds, PlasmaClouds),
    Kind(6, "swirl-cells", kSwirlCells, SwirlCells),
    Kind(7, "blur", kBlur, Blur),
    Kind(8, "clear-canvas", kClearCanvas, ClearCanvas),
    Kind(9, "gamma", kGamma, Gamma),
    Kind(10, "channel-gains", kChannelGains, ChannelGains),
    Kind(11, "colour-field", kColourField, ColourField),
    Kind(12, "store-canvas-in-layer", kStoreCanvasInLayer, StoreCanvasInLayer),
    Kind(13, "sine-warp", kSineWarp, SineWarp),
    Kind(14, "brightness-warp", kBrightnessWarp, BrightnessWarp),
    Kind(15, "composite-layer-onto-canvas", kCompositeLayerOntoCanvas, CompositeLayerOntoCanvas),
    Kind(16, "ripple", kRipple, Ripple),
    Kind(17, "mini-tiles", kMiniTiles, MiniTiles),
    Kind(18, "quad-mirror", kQuadMirror, QuadMirror),
    Kind(19, "edge-brighten", kEdgeBrighten, EdgeBrighten),
    Kind(20, "glow-spots", kGlowSpots, GlowSpots),
    Kind(21, "block-noise", kBlockNoise, BlockNoise),
    Kind(22, "height-extrude", kHeightExtrude, HeightExtrude),
    Kind(23, "light-relief", kLightRelief, LightRelief),
    Kind(24, "wave-pattern", kWavePattern, WavePattern),
    Kind(25, "dilate", kDilate, Dilate),
    Kind(26, "erode", kErode, Erode),
    Kind(27, "emboss", kEmboss, Emboss),
    Kind(28, "tinted-greyscale", kTintedGreyscale, TintedGreyscale),
    Kind(29, "invert", kInvert, Invert),
    Kind(30, "threshold-band", kThresholdBand, ThresholdBand),
    Kind(31, "contrast", kContrast, Contrast),
    Kind(32, "hsv-scale", kHsvScale, HsvScale),
    Kind(33, "composite-canvas-onto-layer", kCompositeCanvasOntoLayer, CompositeCanvasOntoLayer),
    Kind(34, "swap-canvas-and-layer", kSwapCanvasAndLayer, SwapCanvasAndLayer),
    Kind(35, "sharpen", kSharpen, Sharpen),
    Kind(36, "median-denoise", kMedianDenoise, MedianDenoise),
    Kind(37, "brush-walks", kBrushWalks, BrushWalks),
    Kind(38, "image-shift", kImageShift, ImageShift),
    Kind(39, "noise-warp", kNoiseWarp, NoiseWarp),
    Kind(40, "image-layer", kImageLayer, ImageLayer),
    Kind(41, "mirror", kMirror, Mirror),
    Kind(42, "grid-patterns", kGridPatterns, GridPatterns),
    Kind(43, "brush-dots", kBrushDots, BrushDots),
    Kind(44, "channel-shift", kChannelShift, ChannelShift),
    Kind(45, "bulge-cells", kBulgeCells, BulgeCells),
    Kind(46, "motion-blur", kMotionBlur, MotionBlur),
    Kind(47, "image-layer-2", kImageLayer2, ImageLayer),
    Kind(48, "gradient-light", kGradientLight, GradientLight),
    Kind(49, "kaleidoscope", kKaleidoscope, Kaleidoscope),
    Kind(50, "zoom", kZoom, Zoom),
    Kind(51, "rotate", kRotate, Rotate),
    Kind(52, "seamless-edges", kSeamlessEdges, SeamlessEdges),
    Kind(53, "border", kBorder, Border),
    Kind(54, "shear", kShear, Shear),
    Kind(55, "noise-octaves", kNoiseOctaves, NoiseOctaves),
    Kind(56, "colour-streaks", kColourStreaks, ColourStreaks),
    Kind(57, "soft-blur", kSoftBlur, SoftBlur),
    Kind(58, "brush-trees", kBrushTrees, BrushTrees),
    Kind(59, "brush-mesh", kBrushMesh, BrushMesh),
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
