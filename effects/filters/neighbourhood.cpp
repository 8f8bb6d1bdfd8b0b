// Neighbourhood filters: edge brighten, dilate, erode and emboss. Each reads
// a copy of the canvas in scratch A and writes bytes 0-2 of the canvas;
// pixels beyond the edges wrap when the record is tileable, else clamp.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "neighbourhood_kinds.h"
#include "filter_support.h"

namespace vyx {
namespace {

// Work of one pixel of the edge brightening and of the emboss, three
// channels each, in units of about one pixel update.
constexpr int64_t kWorkPerComparedPixel = 3;
constexpr int64_t kWorkPerEmbossedPixel = 2;

enum EdgeBrightenWords {
    kGain = WordIndex(kinds::kEdgeBrighten, "gain"),
    kCompareX = WordIndex(kinds::kEdgeBrighten, "dx"),
    kCompareY = WordIndex(kinds::kEdgeBrighten, "dy"),
};
constexpr const KindDeclaration* kSpreadKinds[] = {&kinds::kDilate, &kinds::kErode};
enum SpreadWords { kPasses = WordIndex(kSpreadKinds, "passes") };
enum EmbossWords {
    kFlatLevel = WordIndex(kinds::kEmboss, "level"),
    kStrength = WordIndex(kinds::kEmboss, "strength"),
    kDistance = WordIndex(kinds::kEmboss, "distance"),
};

// The coordinate fetched for v + shift: wrapped into or clamped to 0 .. size - 1.
int32_t Fetched(int64_t v, int64_t shift, int32_t size, bool wrap) {
    const int64_t s = v + shift;
    if (wrap) return static_cast<int32_t>((s % size + size) % size);
    return static_cast<int32_t>(std::clamp<int64_t>(s, 0, size - 1));
}

// Fetched column for every column x at x + shift, built once per run.
std::vector<int32_t> FetchedColumns(const Engine& e, int64_t shift, bool wrap) {
    std::vector<int32_t> columns(e.width);
    for (int32_t x = 0; x < e.width; ++x) columns[x] = Fetched(x, shift, e.width, wrap);
    return columns;
}

const uint32_t* SourceRow(const Engine& e, int32_t y) { return e.pixelRow(e.scratchA, y); }

int Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 255; }


// floor(d * k) for every channel difference d, limited to -256 .. 256.
// trunc(d * k + p) limited to 0 .. 255 is then ClampToByte(boost[d] + p):
// d * k and the sum with p are exact in double (8 and 24 significant bits),
// and trunc and floor differ only below zero, where both clamp to 0.
std::array<int32_t, 256> BoostTable(float k) {
    std::array<int32_t, 256> boost;
    for (int d = 0; d < 256; ++d) {
        boost[d] = static_cast<int32_t>(std::clamp(std::floor(d * static_cast<double>(k)), -256.0, 256.0));
    }
    return boost;
}

// Channel pick of dilate (maximum) or erode (minimum).
template <bool kMax>
uint8_t Pick(uint8_t a, uint8_t b) {
    return kMax ? std::max(a, b) : std::min(a, b);
}

template <bool kMax>
uint32_t PickPixel(uint32_t centre, uint32_t right, uint32_t down, uint32_t left, uint32_t up) {
    uint32_t out = centre & kFourthByte;
    for (int shift = 0; shift < 24; shift += 8) {
        uint8_t c = static_cast<uint8_t>(centre >> shift);
        for (uint32_t n : {right, down, left, up}) c = Pick<kMax>(c, static_cast<uint8_t>(n >> shift));
        out |= uint32_t{c} << shift;
    }
    return out;
}

// One dilate or erode pass over row y. The inner columns are picked byte
// by byte, the fourth byte put back afterwards; the two edge columns fetch
// their outer neighbour by the edge rule.
template <bool kMax>
void SpreadRow(const Engine& e, int32_t y, bool wrap) {
    const int32_t w = e.width;
    const uint32_t* up = SourceRow(e, Fetched(y, -1, e.height, wrap));
    const uint32_t* mid = SourceRow(e, y);
    const uint32_t* down = SourceRow(e, Fetched(y, 1, e.height, wrap));
    uint32_t* dst = e.pixelRow(e.canvas, y);

    const uint8_t* u8 = reinterpret_cast<const uint8_t*>(up);
    const uint8_t* m8 = reinterpret_cast<const uint8_t*>(mid);
    const uint8_t* d8 = reinterpret_cast<const uint8_t*>(down);
    uint8_t* out8 = reinterpret_cast<uint8_t*>(dst);
    for (int32_t i = 4; i < 4 * (w - 1); ++i) {
        out8[i] = Pick<kMax>(Pick<kMax>(Pick<kMax>(m8[i], m8[i + 4]), Pick<kMax>(d8[i], m8[i - 4])), u8[i]);
    }
    for (int32_t x = 1; x < w - 1; ++x) dst[x] = (dst[x] & ~kFourthByte) | (mid[x] & kFourthByte);

    const int32_t left = Fetched(-1, 0, w, wrap);
    const int32_t right = Fetched(w, 0, w, wrap);
    dst[0] = PickPixel<kMax>(mid[0], mid[std::min(1, w - 1)], down[0], mid[left], up[0]);
    dst[w - 1] = PickPixel<kMax>(mid[w - 1], mid[right], down[w - 1], mid[std::max(w - 2, 0)], up[w - 1]);
}

// Passes cost one unit per pixel. A pass that changes nothing has reached
// the fixed point, so the rest are skipped.
template <bool kMax>
void Spread(Engine& e, Step& step) {
    const bool wrap = step.tileable;
    RepeatPaidPasses(e, step.words[kPasses], PassWork(e, 1), [&e, wrap] {
        CopyCanvasToScratchA(e);
        ParallelRows(e, e.height, e.width, [&e, wrap](int32_t begin, int32_t end) {
            for (int32_t y = begin; y < end; ++y) SpreadRow<kMax>(e, y, wrap);
        });
        return std::memcmp(e.canvas, e.scratchA, e.imageBytes) != 0;
    });
}

}  // namespace

void EdgeBrighten(Engine& e, Step& step) {
    ClampDeclared(e, step, kCompareX);
    ClampDeclared(e, step, kCompareY);
    const int32_t dx = step.words[kCompareX];
    const int32_t dy = step.words[kCompareY];
    // Both offsets 0: every difference is 0, so every pixel keeps its value.
    const bool compares = dx != 0 || dy != 0;
    if (!PayWork(e, PassWork(e, compares ? 1 + kWorkPerComparedPixel : 1))) return;
    CopyCanvasToScratchA(e);
    if (!compares) return;
    const float k = static_cast<float>(step.words[kGain] * static_cast<double>(0.1f));
    const std::array<int32_t, 256> boost = BoostTable(k);
    const bool wrap = step.tileable;
    const std::vector<int32_t> columns = FetchedColumns(e, dx, wrap);
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint32_t* pRow = SourceRow(e, y);
            const uint32_t* qRow = SourceRow(e, Fetched(y, dy, e.height, wrap));
            uint32_t* dst = e.pixelRow(e.canvas, y);
            for (int32_t x = 0; x < e.width; ++x) {
                const uint32_t p = pRow[x];
                const uint32_t q = qRow[columns[x]];
                uint32_t out = p & kFourthByte;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int pc = Channel(p, shift);
                    const int qc = Channel(q, shift);
                    out |= uint32_t{ClampToByte(boost[pc > qc ? pc - qc : qc - pc] + pc)} << shift;
                }
                dst[x] = out;
            }
        }
    });
}

void Dilate(Engine& e, Step& step) { Spread<true>(e, step); }

void Erode(Engine& e, Step& step) { Spread<false>(e, step); }

void Emboss(Engine& e, Step& step) {
    if (!PayWork(e, PassWork(e, 1 + kWorkPerEmbossedPixel))) return;
    CopyCanvasToScratchA(e);
    // Overlay row for every difference p - q in -255 .. 255.
    const int64_t flat = step.words[kFlatLevel];
    const int64_t strength = step.words[kStrength];
    std::array<const uint8_t*, 511> reliefRow;
    for (int64_t diff = -255; diff <= 255; ++diff) {
        const int64_t v = std::clamp<int64_t>(diff * strength + flat, 0, 255);
        reliefRow[diff + 255] = e.tables.overlay[v];
    }
    const int32_t d = step.words[kDistance];
    const bool wrap = step.tileable;
    const std::vector<int32_t> columns = FetchedColumns(e, d, wrap);
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint32_t* pRow = SourceRow(e, Fetched(y, d, e.height, wrap));
            const uint32_t* qRow = SourceRow(e, y);
            uint32_t* dst = e.pixelRow(e.canvas, y);
            for (int32_t x = 0; x < e.width; ++x) {
                const uint32_t p = pRow[columns[x]];
                const uint32_t q = qRow[x];
                uint32_t out = q & kFourthByte;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int qc = Channel(q, shift);
                    out |= uint32_t{reliefRow[Channel(p, shift) - qc + 255][qc]} << shift;
                }
                dst[x] = out;
            }
        }
    });
}

}  // namespace vyx
