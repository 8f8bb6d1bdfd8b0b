// The registry of effect kinds, built from their declarations: each kind's
// record size and default words follow from its declared words.
#include <algorithm>
#include <array>

#include "effects/kind_declaration.h"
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
#include "engine/kinds.h"

namespace vyx {
namespace {

// Entry i declares effect id i + 1 (effects/runs.cpp runs it).
constexpr std::array<const KindDeclaration*, kEffectCount> kDeclarations = {{
    &kinds::kBrushStrokes,
    &kinds::kBrushCircles,
    &kinds::kBrushRectangles,
    &kinds::kBrushCurves,
    &kinds::kPlasmaClouds,
    &kinds::kSwirlCells,
    &kinds::kBlur,
    &kinds::kClearCanvas,
    &kinds::kGamma,
    &kinds::kChannelGains,
    &kinds::kColourField,
    &kinds::kStoreCanvasInLayer,
    &kinds::kSineWarp,
    &kinds::kBrightnessWarp,
    &kinds::kCompositeLayerOntoCanvas,
    &kinds::kRipple,
    &kinds::kMiniTiles,
    &kinds::kQuadMirror,
    &kinds::kEdgeBrighten,
    &kinds::kGlowSpots,
    &kinds::kBlockNoise,
    &kinds::kHeightExtrude,
    &kinds::kLightRelief,
    &kinds::kWavePattern,
    &kinds::kDilate,
    &kinds::kErode,
    &kinds::kEmboss,
    &kinds::kTintedGreyscale,
    &kinds::kInvert,
    &kinds::kThresholdBand,
    &kinds::kContrast,
    &kinds::kHsvScale,
    &kinds::kCompositeCanvasOntoLayer,
    &kinds::kSwapCanvasAndLayer,
    &kinds::kSharpen,
    &kinds::kMedianDenoise,
    &kinds::kBrushWalks,
    &kinds::kImageShift,
    &kinds::kNoiseWarp,
    &kinds::kImageLayer,
    &kinds::kMirror,
    &kinds::kGridPatterns,
    &kinds::kBrushDots,
    &kinds::kChannelShift,
    &kinds::kBulgeCells,
    &kinds::kMotionBlur,
    &kinds::kImageLayer2,
    &kinds::kGradientLight,
    &kinds::kKaleidoscope,
    &kinds::kZoom,
    &kinds::kRotate,
    &kinds::kSeamlessEdges,
    &kinds::kBorder,
    &kinds::kShear,
    &kinds::kNoiseOctaves,
    &kinds::kColourStreaks,
    &kinds::kSoftBlur,
    &kinds::kBrushTrees,
    &kinds::kBrushMesh,
}};

constexpr bool InIdOrder() {
    for (size_t i = 0; i < kDeclarations.size(); ++i) {
        if (kDeclarations[i]->id != static_cast<int32_t>(i + 1)) return false;
    }
    return true;
}
static_assert(InIdOrder(), "entry i of the registry declares effect id i + 1");

// Every word from 3 to the last is declared, once and in order, so the
// declared words are the record.
constexpr bool WordsFillTheRecords() {
    for (const KindDeclaration* kind : kDeclarations) {
        if (kind->words.empty()) return false;
        for (size_t i = 0; i < kind->words.size(); ++i) {
            if (kind->words[i].word != static_cast<int32_t>(3 + i)) return false;
        }
    }
    return true;
}
static_assert(WordsFillTheRecords(), "a declaration lists words 3 .. last in order");

constexpr size_t AllWordCount() {
    size_t count = 0;
    for (const KindDeclaration* kind : kDeclarations) count += kind->words.size();
    return count;
}

// The default words of every kind, one after another in id order.
constexpr auto kAllDefaults = [] {
    std::array<int32_t, AllWordCount()> defaults{};
    size_t at = 0;
    for (const KindDeclaration* kind : kDeclarations) {
        for (const WordInfo& w : kind->words) defaults[at++] = w.fallback;
    }
    return defaults;
}();

constexpr auto kKinds = [] {
    std::array<EffectKind, kEffectCount> table{};
    size_t at = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const KindDeclaration& d = *kDeclarations[i];
        const auto words = static_cast<int32_t>(d.words.size());
        table[i] = {d.id, d.name, (3 + words) * 4, kAllDefaults.data() + at};
        at += d.words.size();
    }
    return table;
}();

}  // namespace

const KindDeclaration* FindKindDeclaration(int32_t id) {
    if (id < 1 || id > kEffectCount) return nullptr;
    return kDeclarations[id - 1];
}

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
