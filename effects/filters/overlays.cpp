// Generated overlays: glow spots, block noise and the wave pattern, each drawn
// into scratch A and blended onto the canvas.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../brush/brush.h"
#include "../common.h"
#include "overlays_kinds.h"
#include "smoothing.h"

namespace vyx {
namespace {

// Levels and blend (words 7 .. 13) are alike in all three overlays; glow
// spots and block noise also share their seed and colour mode words.
constexpr const KindDeclaration* kOverlayKinds[] = {&kinds::kGlowSpots, &kinds::kBlockNoise, &kinds::kWavePattern};
constexpr const KindDeclaration* kSeededOverlayKinds[] = {&kinds::kGlowSpots, &kinds::kBlockNoise};
enum OverlayWords {
    kSeed = WordIndex(kSeededOverlayKinds, "seed"),
    kRed = WordIndex(kOverlayKinds, "red"),
    kGreen = WordIndex(kOverlayKinds, "green"),
    kBlue = WordIndex(kOverlayKinds, "blue"),
    kOpacity = WordIndex(kOverlayKinds, "opacity"),
    kColourMode = WordIndex(kSeededOverlayKinds, "colour-mode"),
};
enum GlowWords {
    kSpotCount = WordIndex(kinds::kGlowSpots, "count"),
    kSizeRange = WordIndex(kinds::kGlowSpots, "size-range"),
    kMinSize = WordIndex(kinds::kGlowSpots, "min-size"),
};
enum BlockWords {
    kBlockWidth = WordIndex(kinds::kBlockNoise, "block-width"),
    kBlockHeight = WordIndex(kinds::kBlockNoise, "block-height"),
    kSoftPasses = WordIndex(kinds::kBlockNoise, "soft-passes"),
};
enum WaveWords {
    kYWaves = WordIndex(kinds::kWavePattern, "y-waves"),
    kXWaves = WordIndex(kinds::kWavePattern, "x-waves"),
    kRowAmplitude = WordIndex(kinds::kWavePattern, "row-amplitude"),
    kColumnAmplitude = WordIndex(kinds::kWavePattern, "column-amplitude"),
};

uint8_t ScaledLevel(int32_t t, int32_t level) { return static_cast<uint8_t>(int64_t{t} * level / 256); }

inline uint8_t AddSaturated(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::min(255, a + b)); }

// A glow spot: an R x R square stepping through the 256 x 256 falloff table
// in 16.16 fixed point; each channel's level is scaled by the falloff and
// added with saturation.
struct Spot {
    int32_t x, y, size;
    Paint colour;
};

// Adds one falloff row over columns [begin, end) of the spot, starting at
// pixel `px` of the image row and wrapping to its start at the edge.
void AddSpotRow(const Engine& e, uint8_t* row, const uint8_t* falloff, const Spot& s, int32_t step, int32_t begin,
                int32_t end, int32_t px) {
    const uint8_t* scaleB = e.tables.scale[s.colour.blue];
    const uint8_t* scaleG = e.tables.scale[s.colour.green];
    const uint8_t* scaleR = e.tables.scale[s.colour.red];
    int32_t u = begin * step;
    for (int32_t j = begin; j < end; ++j, u += step) {
        const uint8_t g = falloff[u >> 16];
        uint8_t* p = row + px * 4;
        p[0] = AddSaturated(p[0], scaleB[g]);
        p[1] = AddSaturated(p[1], scaleG[g]);
        p[2] = AddSaturated(p[2], scaleR[g]);
        if (++px == e.width) px = 0;  // only reached when wrapping
    }
}

// Draws the spot row by row, wrapping it around the edges or clipping it,
// charging each row's pixels to `workLeft`; a hostile budget runs out even
// within one huge wrapped spot.
void DrawSpot(Engine& e, bool wrap, const Spot& s, int64_t& workLeft) {
    const int32_t step = 16777216 / s.size;
    for (int32_t k = 0; k < s.size; ++k) {
        if (workLeft <= 0) return NoteWorkCut(e);
        const uint8_t* falloff = e.tables.glow[(k * step) >> 16];
        if (wrap) {
            const int32_t yy = static_cast<int32_t>((int64_t{s.y} + k) % e.height);
            AddSpotRow(e, e.scratchA + e.rowOffset[yy], falloff, s, step, 0, s.size, s.x % e.width);
            workLeft -= s.size;
            continue;
        }
        const int64_t yy = int64_t{s.y} + k;
        if (yy < 0 || yy >= e.height) continue;
        const int32_t begin = static_cast<int32_t>(std::max<int64_t>(0, -int64_t{s.x}));
        const int32_t end = static_cast<int32_t>(std::min<int64_t>(s.size, int64_t{e.width} - s.x));
        if (begin >= end) continue;
        AddSpotRow(e, e.scratchA + e.rowOffset[yy], falloff, s, step, begin, end, s.x + begin);
        workLeft -= end - begin;
    }
}

// The three draws of a block's colour and its set-up.
constexpr int64_t kWorkPerBlockColour = 3 * kWorkPerDraw + 4;

uint32_t BlockColour(Engine& e, std::span<const int32_t> words) {
    Paint c;
    if (words[kColourMode] == 0) {
        c.blue = ShiftedLevel(RandomBelow(e, 255), words[kBlue]);
        c.green = ShiftedLevel(RandomBelow(e, 255), words[kGreen]);
        c.red = ShiftedLevel(RandomBelow(e, 255), words[kRed]);
    } else {
        const int32_t t = RandomBelow(e, 255);
        c = {ScaledLevel(t, words[kBlue]), ScaledLevel(t, words[kGreen]), ScaledLevel(t, words[kRed])};
    }
    return c.blue | uint32_t{c.green} << 8 | uint32_t{c.red} << 16;
}

void FillBlock(Engine& e, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value) {
    for (int32_t y = y0; y < y1; ++y) std::fill(e.pixelRow(e.scratchA, y) + x0, e.pixelRow(e.scratchA, y) + x1, value);
}

// trunc(amplitude * (1 + wave(i * pi / (extent / (2 * count))))) for i in
// 0 .. extent - 1. A count of 0 makes the divisor infinite and the wave flat.
// Kept exact in 64 bits; amplitudes near 2^31 exceed 32 bits.
template <class Wave>
std::vector<int64_t> WaveTable(int32_t extent, int32_t count, int32_t amplitude, Wave wave) {
    std::vector<int64_t> table(extent);
    const double divisor = extent / (2.0 * count);
    for (int32_t i = 0; i < extent; ++i) {
        table[i] = static_cast<int64_t>(amplitude * (1 + wave(i * kPi / divisor)));
    }
    return table;
}

uint8_t LevelOf(int32_t level, int32_t v) { return static_cast<uint8_t>((int64_t{level} * v) >> 8); }

}  // namespace

void GlowSpots(Engine& e, Step& step) {
    ClampDeclared(e, step, kSizeRange);
    ClampDeclared(e, step, kMinSize);
    // The spots pay one by one.
    const auto blend = BeginBrushEffect(e, step, kOpacity);
    if (!blend) return;
    const std::span<const int32_t> words = step.words;
    SeedRandom(e, words[kSeed]);
    // Hostile spot counts are bounded like the brush effects' shapes.
    const int64_t granted = e.drawingWorkLeft;
    int64_t left = granted;
    for (int32_t n = 0; n < words[kSpotCount]; ++n) {
        if (left <= 0) {
            NoteWorkCut(e);
            break;
        }
        Spot s;
        s.size = RandomBelow(e, words[kSizeRange]) + words[kMinSize] + 1;
        s.x = RandomStart(e, step.tileable, e.width, e.width, e.width);
        s.y = RandomStart(e, step.tileable, e.height, e.height, e.height);
        // A random tint or the level colour, as brush strokes take theirs.
        s.colour = StrokeColour(e, words, kRed, kColourMode);
        left -= kWorkPerShape;
        DrawSpot(e, step.tileable, s, left);
    }
    e.drawingWorkLeft -= granted - left;
    FinishBrushEffect(e, *blend);
}

void BlockNoise(Engine& e, Step& step) {
    int32_t& blockWidth = step.words[kBlockWidth];
    int32_t& blockHeight = step.words[kBlockHeight];
    ClampDeclared(e, step, kBlockWidth);
    ClampDeclared(e, step, kBlockHeight);
    // A block of no size would never advance.
    blockWidth = std::max(blockWidth, 1);
    blockHeight = std::max(blockHeight, 1);
    const int32_t bw = blockWidth;
    const int32_t bh = blockHeight;
    // The blocks' fill and their colours' draws; the softening passes pay one by one.
    const int64_t blocks = ((int64_t{e.width} + bw - 1) / bw) * ((int64_t{e.height} + bh - 1) / bh);
    const auto blend = BeginBrushEffect(e, step, kOpacity, PassWork(e, 1) + blocks * kWorkPerBlockColour);
    if (!blend) return;
    SeedRandom(e, step.words[kSeed]);
    // Blocks in the last row and column are cut at the image edge.
    for (int32_t y0 = 0, y1 = 0; y0 < e.height; y0 = y1) {
        y1 = y0 + std::min(bh, e.height - y0);
        for (int32_t x0 = 0, x1 = 0; x0 < e.width; x0 = x1) {
            x1 = x0 + std::min(bw, e.width - x0);
            FillBlock(e, x0, y0, x1, y1, BlockColour(e, step.words));
        }
    }
    SoftenBuffer(e, e.scratchA, step.words[kSoftPasses], step.tileable);
    FinishBrushEffect(e, *blend);
}

void WavePattern(Engine& e, Step& step) {
    const auto blend = BeginBrushEffect(e, step, kOpacity, PassWork(e, 1));
    if (!blend) return;
    const std::span<const int32_t> words = step.words;
    const auto rows = WaveTable(e.height, words[kYWaves], words[kRowAmplitude], [](double a) { return std::sin(a); });
    const auto columns =
        WaveTable(e.width, words[kXWaves], words[kColumnAmplitude], [](double a) { return std::cos(a); });
    // The overlay pixel of every clamped v.
    uint32_t pixelOf[256];
    for (int32_t v = 0; v < 256; ++v) {
        pixelOf[v] = LevelOf(words[kBlue], v) | uint32_t{LevelOf(words[kGreen], v)} << 8 |
                     uint32_t{LevelOf(words[kRed], v)} << 16;
    }
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint32_t* row = e.pixelRow(e.scratchA, y);
            const int64_t rowWave = rows[y];
            for (int32_t x = 0; x < e.width; ++x) {
                row[x] = pixelOf[std::clamp<int64_t>((rowWave + columns[x]) / 2, 0, 255)];
            }
        }
    });
    FinishBrushEffect(e, *blend);
}

}  // namespace vyx
