// Height effects: brightness read as height, either extruded into shaded
// columns or lit as a relief.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "height_kinds.h"
#include "filter_support.h"

namespace vyx {
namespace {

enum ExtrudeWords {
    kDivisor = WordIndex(kinds::kHeightExtrude, "divisor"),
    kHeightFromLayer = WordIndex(kinds::kHeightExtrude, "source"),
    kHeightLayer = WordIndex(kinds::kHeightExtrude, "layer"),
};
enum ReliefWords {
    kDepth = WordIndex(kinds::kLightRelief, "depth"),
    kAzimuth = WordIndex(kinds::kLightRelief, "azimuth"),
    kElevation = WordIndex(kinds::kLightRelief, "elevation"),
    kSourceFromLayer = WordIndex(kinds::kLightRelief, "source"),
    kSpread = WordIndex(kinds::kLightRelief, "spread"),
    kSourceLayer = WordIndex(kinds::kLightRelief, "layer"),
};

constexpr int32_t kMaxChannelSum = 3 * 255;
// Work of one painted pixel of an extrusion, and of one lit pixel, with its
// root, in units of about one pixel update.
constexpr int64_t kWorkPerPaintedPixel = 2;
constexpr int64_t kWorkPerLitPixel = 5;
// Rows that extrusion reads past the last one, times the divisor.
constexpr int32_t kExtrudeOverhang = 768;

inline int32_t ChannelSum(uint32_t p) { return (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF); }

// One column of the extrusion: it rises h rows from its base, from black
// at the base towards its colour, in 16.16 steps per channel.
struct Column {
    int32_t base;
    int32_t top;  // highest row it paints: base - max(h, 1) + 1 (h = 0 still blacks its base)
    uint32_t stepB, stepG, stepR;
};

Column ColumnAt(int32_t base, uint32_t colour, int32_t h) {
    Column c{base, base - std::max(h, 1) + 1, 0, 0, 0};
    if (h > 0) {
        c.stepB = (colour & 0xFF) * 65536 / h;
        c.stepG = ((colour >> 8) & 0xFF) * 65536 / h;
        c.stepR = ((colour >> 16) & 0xFF) * 65536 / h;
    }
    return c;
}

// Paints rows `from` down to `to` of column x with the shade each gets at
// its height above the base.
void PaintColumn(Engine& e, int32_t x, const Column& c, int32_t from, int32_t to) {
    for (int32_t y = from; y <= to; ++y) {
        const uint32_t i = static_cast<uint32_t>(c.base - y);
        uint32_t& p = e.pixelRow(e.canvas, y)[x];
        p = (p & kFourthByte) | (i * c.stepB >> 16) | (i * c.stepG >> 16) << 8 | (i * c.stepR >> 16) << 16;
    }
}

// Light direction and the normal's vertical part, fixed for one run.
struct Light {
    int32_t x, y, z;
    int32_t kz;
};

Light LightFrom(int32_t azimuthWord, int32_t elevationWord, int32_t depth) {
    const double a = azimuthWord * kRadiansPerDegree;
    const double el = elevationWord * kRadiansPerDegree;
    const double elSingle = static_cast<float>(el);
    return {static_cast<int32_t>(std::cos(a) * std::cos(el) * 255.9),
            static_cast<int32_t>(std::sin(a) * std::cos(el) * 255.9),
            static_cast<int32_t>(std::sin(elSingle) * 255.9), 1530 / depth};
}

// The grey height map in scratch A: rows of width + 2 bytes with a pad
// value on either side, row y starting at byte (width + 2) * (y + 1) - 1,
// and `spread` + 2 extra rows below the image for the gradient's look-ahead.
class HeightMap {
public:
    HeightMap(Engine& e, const uint8_t* source, int32_t spread, bool wrap)
        : e_(e), stride_(static_cast<size_t>(e.width) + 2), wrap_(wrap) {
        ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
            for (int32_t y = begin; y < end; ++y) FillRow(y, e.pixelRow(const_cast<uint8_t*>(source), y));
        });
        for (int32_t j = 0; j <= spread + 1; ++j) {
            const int32_t from = wrap ? j : e.height - 1;
            std::memcpy(Stored(e.height + j), Stored(from), stride_);
        }
    }

    // hm(0, y); hm(x, y) is this plus x, for x from -1 on, reading on into
    // the following rows past the right pad.
    const uint8_t* Row(int32_t y) const { return Stored(y) + 1; }

    // The largest spread whose map still fits in scratch A.
    static int32_t LargestSpread(const Engine& e) {
        const int64_t bufferBytes = int64_t{e.width + 4} * (e.height + 4) * 4;
        return static_cast<int32_t>(bufferBytes / (e.width + 2) - e.height - 3);
    }

private:
    uint8_t* Stored(int32_t y) const { return e_.scratchA + stride_ * static_cast<size_t>(y + 1) - 1; }

    void FillRow(int32_t y, const uint32_t* pixels) const {
        uint8_t* row = Stored(y) + 1;
        for (int32_t x = 0; x < e_.width; ++x) row[x] = static_cast<uint8_t>(Grey(e_.tables, pixels[x]));
        row[-1] = row[wrap_ ? e_.width - 1 : 0];
        row[e_.width] = row[wrap_ ? 0 : e_.width - 1];
    }

    Engine& e_;
    size_t stride_;
    bool wrap_;
};

// The diffuse factor (at most 255) for a height gradient.
inline int32_t Diffuse(const Light& l, int32_t gx, int32_t gy) {
    if (gx == 0 && gy == 0) return l.z;
    const int32_t t = gx * l.x + gy * l.y + l.kz * l.z;
    if (t < 0) return 0;
    return static_cast<int32_t>(t / std::sqrt(static_cast<double>(gx * gx + gy * gy + l.kz * l.kz)));
}

// Scales bytes 0-2 by f / 256; a negative f (light from below on a flat
// area) keeps the low byte of the arithmetic shift.
inline uint32_t Shade(uint32_t p, int32_t f) {
    auto channel = [&](int shift) {
        const int32_t c = static_cast<int32_t>((p >> shift) & 0xFF);
        return static_cast<uint32_t>(static_cast<uint8_t>((c * f) >> 8)) << shift;
    };
    return (p & kFourthByte) | channel(0) | channel(8) | channel(16);
}

}  // namespace

// Columns of lower rows cover those of higher rows, so the rows are walked
// bottom up and each canvas pixel is painted once, by the lowest column that
// reaches it; per canvas column, everything from `covered` down is final.
void HeightExtrude(Engine& e, Step& step) {
    if (!e.canvas) return;
    const uint8_t* heights = e.scratchA;
    if (step.words[kHeightFromLayer] != 0 && !(heights = e.layer(step.words[kHeightLayer]))) return;
    const int32_t d = std::max(step.words[kDivisor], 1);
    const int32_t rows = e.height + kExtrudeOverhang / d;
    // The table of heights (a division each), the copy, a look at every
    // column of every row walked, and each canvas pixel painted once.
    const int64_t table = 4 * (kMaxChannelSum + 1);
    if (!PayWork(e, table + PassWork(e, 1 + kWorkPerPaintedPixel) + int64_t{rows} * e.width)) return;
    CopyCanvasToScratchA(e);
    std::array<int32_t, kMaxChannelSum + 1> heightOfSum;
    for (int32_t s = 0; s <= kMaxChannelSum; ++s) heightOfSum[s] = s / d;

    std::vector<int32_t> covered(e.width, rows);
    for (int32_t r = rows - 1; r >= 0; --r) {
        const int32_t sourceRow = r % e.height;
        const uint32_t* colours = e.pixelRow(e.scratchA, sourceRow);
        const uint32_t* map = e.pixelRow(const_cast<uint8_t*>(heights), sourceRow);
        for (int32_t x = 0; x < e.width; ++x) {
            const int32_t h = heightOfSum[ChannelSum(map[x])];
            const int32_t top = r - std::max(h, 1) + 1;
            if (top >= covered[x]) continue;
            const int32_t from = std::max(top, 0);
            const int32_t to = std::min({r, covered[x] - 1, e.height - 1});
            covered[x] = top;
            if (from <= to) PaintColumn(e, x, ColumnAt(r, colours[x], h), from, to);
        }
    }
}

void LightRelief(Engine& e, Step& step) {
    if (!e.canvas) return;
    const uint8_t* source = e.canvas;
    if (step.words[kSourceFromLayer] != 0 && !(source = e.layer(step.words[kSourceLayer]))) return;
    const int32_t depth = std::max(step.words[kDepth], 1);
    // Spreads beyond what scratch A holds would read and write past it.
    const int32_t s = std::clamp(step.words[kSpread], 0, HeightMap::LargestSpread(e));
    // The height map, its rows repeated for the spread, and the lit pass.
    const int64_t repeats = (int64_t{s} + 2) * (e.width + 2) / 4;
    if (!PayWork(e, PassWork(e, 1 + kWorkPerLitPixel) + repeats)) return;
    const HeightMap map(e, source, s, step.tileable);
    const Light light = LightFrom(step.words[kAzimuth], step.words[kElevation], depth);
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* r0 = map.Row(y);
            const uint8_t* r1 = map.Row(y + 1);
            const uint8_t* r2 = map.Row(y + 2);
            const uint8_t* ahead = map.Row(y + s + 1);
            uint32_t* out = e.pixelRow(e.canvas, y);
            for (int32_t x = 0; x < e.width; ++x) {
                const int32_t gx = r0[x - 1] + r1[x - 1] + r2[x - 1] - r0[x + s] - r1[x + s] - r2[x + s];
                const int32_t gy = ahead[x - 1] + ahead[x] + ahead[x + 1] - r0[x - 1] - r0[x] - r0[x + 1];
                out[x] = Shade(out[x], Diffuse(light, gx, gy));
            }
        }
    });
}

}  // namespace vyx
