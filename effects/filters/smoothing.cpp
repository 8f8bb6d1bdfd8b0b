// Smoothing filters: blur, sharpen and threshold band, and the in-place
// soften that they (and the block noise) share.
#include "smoothing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/wavefront.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "smoothing_kinds.h"
#include "filter_support.h"

namespace vyx {
namespace {

enum BlurWords {
    kBlurSoftPasses = WordIndex(kinds::kBlur, "soft-passes"),
    kBlurAveragePasses = WordIndex(kinds::kBlur, "average-passes"),
};
enum SharpenWords {
    kSharpenAmount = WordIndex(kinds::kSharpen, "amount"),
    kSharpenSoftPasses = WordIndex(kinds::kSharpen, "soft-passes"),
    kSharpenThreshold = WordIndex(kinds::kSharpen, "threshold"),
};
enum BandWords {
    kBandLow = WordIndex(kinds::kThresholdBand, "low"),
    kBandHigh = WordIndex(kinds::kThresholdBand, "high"),
    kBandSoftPasses = WordIndex(kinds::kThresholdBand, "soft-passes"),
};

// Work of one pixel of an in-place softening pass, and of one sharpened
// pixel, in units of about one pixel update.
constexpr int64_t kWorkPerMixedPixel = 3;
constexpr int64_t kWorkPerSharpenedPixel = 3;

// New byte values from the byte c and the sum of its four neighbours.
struct SoftenWrapped {
    static int Apply(int c, int sum) { return sum / 8 + c / 2; }
};
struct SoftenClamped {
    static int Apply(int c, int sum) { return (c + sum / 4) / 2; }
};
struct NeighbourAverage {
    static int Apply(int, int sum) { return sum / 4; }
};

// One byte: the neighbours' sum, the new value written at once, and whether it changed.
template <class Formula>
inline uint8_t MixByte(uint8_t* p, int up, int down, int left, int right) {
    const int c = *p;
    const uint8_t v = static_cast<uint8_t>(Formula::Apply(c, up + down + left + right));
    *p = v;
    return static_cast<uint8_t>(v ^ c);
}

// Bytes [from, to) of one row in place. `up` and `down` are the neighbouring
// rows; at a clamped edge they are the row itself, which reads each byte's
// own value. Returns nonzero when a byte changed.
template <bool Wrap, class Formula>
uint8_t MixSpan(uint8_t* row, const uint8_t* up, const uint8_t* down, int32_t rowBytes, int32_t from, int32_t to) {
    uint8_t changed = 0;
    const int32_t last = rowBytes - 4;  // first byte of the last pixel
    int32_t i = from;
    // The first pixel: its wrapped left neighbour (the last pixel) still holds
    // its old value. A row of one pixel is its own left and right neighbour.
    for (; i < std::min(to, 4); ++i) {
        const int32_t l = Wrap ? i + last : i;
        const int32_t r = last > 0 ? i + 4 : i;
        changed |= MixByte<Formula>(row + i, up[i], down[i], row[l], row[r]);
    }
    for (; i < std::min(to, last); ++i) {
        changed |= MixByte<Formula>(row + i, up[i], down[i], row[i - 4], row[i + 4]);
    }
    // The last pixel: its wrapped right neighbour (the first pixel) is already new.
    if (last > 0) {
        for (; i < to; ++i) {
            const int32_t r = Wrap ? i - last : i;
            changed |= MixByte<Formula>(row + i, up[i], down[i], row[i - 4], row[r]);
        }
    }
    return changed;
}

// One pass over the whole image, each byte reading its neighbours as a pass in
// raster order does; true when a byte changed.
template <bool Wrap, class Formula>
bool MixPass(Engine& e, uint8_t* buffer) {
    const int32_t height = e.height;
    std::atomic<bool> changed{false};
    RasterWavefront(e, height, e.width, [&](int32_t rowBegin, int32_t rowEnd, int32_t columnBegin, int32_t columnEnd) {
        uint8_t cellChanged = 0;
        for (int32_t y = rowBegin; y < rowEnd; ++y) {
            uint8_t* row = buffer + e.rowOffset[y];
            const uint8_t* up = y > 0 ? buffer + e.rowOffset[y - 1] : Wrap ? buffer + e.rowOffset[height - 1] : row;
            const uint8_t* down = y + 1 < height ? buffer + e.rowOffset[y + 1] : Wrap ? buffer : row;
            cellChanged |= MixSpan<Wrap, Formula>(row, up, down, e.rowBytes, 4 * columnBegin, 4 * columnEnd);
        }
        if (cellChanged) changed.store(true, std::memory_order_relaxed);
    });
    return changed.load(std::memory_order_relaxed);
}

// Each pass costs kWorkPerMixedPixel units per pixel and a shape's worth for
// itself, so hostile counts end with the budget, far beyond any sensible
// script.
template <class Formula>
void RepeatMix(Engine& e, uint8_t* buffer, int32_t passes, bool wrap) {
    if (e.pixelCount <= 0) return;
    const int64_t workPerPass = PassWork(e, kWorkPerMixedPixel) + kWorkPerShape;
    if (wrap) {
        RepeatPaidPasses(e, passes, workPerPass, [&] { return MixPass<true, Formula>(e, buffer); });
    } else {
        RepeatPaidPasses(e, passes, workPerPass, [&] { return MixPass<false, Formula>(e, buffer); });
    }
}

// raised[d][c]: the byte c raised by the amount of its excess d over the
// softened byte, trunc(d * amount + c) clamped to 0 .. 255. Built once per
// run so each byte costs a lookup.
using RaiseTable = std::vector<std::array<uint8_t, 256>>;
// Each entry a truncation and a clamp in double precision.
constexpr int64_t kRaiseTableWork = 2 * 256 * 256;

RaiseTable BuildRaiseTable(float amount) {
    RaiseTable raised(256);
    for (int d = 0; d < 256; ++d) {
        for (int c = 0; c < 256; ++c) {
            const double v = std::trunc(d * static_cast<double>(amount) + c);
            raised[d][c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    }
    return raised;
}

// Bytes darker than their softened value count as no excess.
inline uint8_t SharpenByte(const RaiseTable& raised, int canvas, int soft, int32_t threshold) {
    const int d = canvas - soft;
    if (2 * std::abs(d) <= threshold) return static_cast<uint8_t>(canvas);
    return raised[std::max(d, 0)][canvas];
}

}  // namespace

void SoftenBuffer(Engine& e, uint8_t* buffer, int32_t passes, bool tileable) {
    if (tileable) {
        RepeatMix<SoftenWrapped>(e, buffer, passes, true);
    } else {
        RepeatMix<SoftenClamped>(e, buffer, passes, false);
    }
}

void Blur(Engine& e, Step& step) {
    SoftenBuffer(e, e.canvas, step.words[kBlurSoftPasses], step.tileable);
    RepeatMix<NeighbourAverage>(e, e.canvas, step.words[kBlurAveragePasses], step.tileable);
}

void Sharpen(Engine& e, Step& step) {
    // The copy, the table and the sharpening pass; the softening passes pay one by one.
    if (!PayWork(e, PassWork(e, 1 + kWorkPerSharpenedPixel) + kRaiseTableWork)) return;
    CopyCanvasToScratchA(e);
    const float amount = static_cast<float>(step.words[kSharpenAmount] * static_cast<double>(0.01f));
    const int32_t threshold = step.words[kSharpenThreshold];
    SoftenBuffer(e, e.scratchA, step.words[kSharpenSoftPasses], step.tileable);
    const RaiseTable raised = BuildRaiseTable(amount);
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint8_t* row = e.canvas + e.rowOffset[y];
            const uint8_t* soft = e.scratchA + e.rowOffset[y];
            for (int32_t i = 0; i < e.rowBytes; ++i) row[i] = SharpenByte(raised, row[i], soft[i], threshold);
        }
    });
}

void ThresholdBand(Engine& e, Step& step) {
    // The band's pass; the softening passes pay one by one.
    if (!PayWork(e, PassWork(e, 1))) return;
    // Channel sums lie in 0 .. 765; bounds beyond that range act alike.
    const int32_t lower = static_cast<int32_t>(std::clamp<int64_t>(3 * int64_t{step.words[kBandLow]}, -1, 766));
    const int32_t upper = static_cast<int32_t>(std::clamp<int64_t>(3 * int64_t{step.words[kBandHigh]}, -1, 766));
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint8_t* p = e.canvas + e.rowOffset[y];
            for (int32_t x = 0; x < e.width; ++x, p += 4) {
                const int32_t s = p[0] + p[1] + p[2];
                const uint8_t level = lower <= s && s <= upper ? 255 : 0;
                p[0] = p[1] = p[2] = level;
            }
        }
    });
    SoftenBuffer(e, e.canvas, step.words[kBandSoftPasses], step.tileable);
}

}  // namespace vyx
