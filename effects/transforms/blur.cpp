// Blur filters: median denoise, motion blur and the separable soft blur (box
// or Gaussian). Each reads an unchanged copy of the canvas in scratch A and
// writes bytes 0-2 of the canvas; fourth bytes keep their values.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "blur_kinds.h"
#include "transforms.h"

namespace vyx {
namespace {

enum MotionBlurWords {
    kHalfLength = WordIndex(kinds::kMotionBlur, "half-length"),
    kMotionAngle = WordIndex(kinds::kMotionBlur, "angle"),
};
enum SoftBlurWords {
    kRadius = WordIndex(kinds::kSoftBlur, "radius"),
    kStrength = WordIndex(kinds::kSoftBlur, "strength"),
    kBlurMode = WordIndex(kinds::kSoftBlur, "mode"),
};
// The blur mode that selects the box window; any other value is Gaussian.
constexpr int32_t kBoxMode = 1;
// The Gaussian weight table holds 1,024 entries: 2(a + 1) taps for a <= 511.
constexpr int32_t kMaxGaussianRadius = 511;
constexpr int32_t kGaussianTableSize = 1024;
// Work units of one weighted sum of one pixel, against a brush stamp's one
// per pixel update.
constexpr int64_t kWorkPerBlurSum = 1;
// Work units of one pixel of a box pass.
constexpr int64_t kWorkPerBoxPixel = 5;
// A box window of at most 2^23 pixels keeps its sums below 2^31, as the
// division needs; far wider than any image, so only hostile radii are cut.
constexpr int32_t kMaxBoxRadius = (1 << 22) - 1;
// Box windows up to this wide are summed along the rows directly rather
// than by running sums: the same sums, with less work for so few pixels.
constexpr uint32_t kMaxDirectWindow = 16;
constexpr double kGaussianExponent = -24.999999999999996;

// The dividers give n / d exactly for the numerators of a window average,
// 0 <= n <= 255 d, by multiplications, which vectorise where a division
// does not.

// For 32-bit sums (n < 2^31, d <= 2^23): trunc((n + 1/2) / d) in double
// precision. The exact value lies at least 1/(2d) >= 2^-24 from an integer,
// and the two roundings move a value below 256 by less than 2^-44.
struct WordDivider {
    explicit WordDivider(uint32_t divisor) : reciprocal(1.0 / divisor) {}
    double reciprocal;
};

// For 16-bit sums (d <= 257): the high half of n * floor(2^16 / d) falls
// short of the quotient by at most one, which the remainder then shows.
struct HalfWordDivider {
    explicit HalfWordDivider(uint32_t d) : divisor(static_cast<uint16_t>(d)), magic(static_cast<uint16_t>(65536 / d)) {}
    uint16_t divisor;
    uint16_t magic;
};

template <typename Sum>
using DividerFor = std::conditional_t<std::is_same_v<Sum, uint16_t>, HalfWordDivider, WordDivider>;

// Window sums of bytes fit 16 bits for windows of up to 257 pixels, and eight
// of them then share a vector register.
bool FitsHalfWords(uint32_t divisor) { return 255 * divisor <= UINT16_MAX; }

// Index i brought inside 0 .. size - 1: wrapped as often as needed, or clamped.
int32_t EdgeIndex(int64_t i, int32_t size, bool wrap) {
    if (wrap) {
        const int64_t r = i % size;
        return static_cast<int32_t>(r < 0 ? r + size : r);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(i, 0, size - 1));
}

// A row with `overhang` pixels more on each side, taken under the edge rule:
// line[i] is the row's pixel i - overhang.
void LayOutRow(const uint32_t* row, int32_t width, int32_t overhang, bool wrap, uint32_t* line) {
    std::memcpy(line + overhang, row, 4 * static_cast<size_t>(width));
    for (int32_t i = 0; i < overhang; ++i) {
        line[i] = row[EdgeIndex(static_cast<int64_t>(i) - overhang, width, wrap)];
        line[overhang + width + i] = row[EdgeIndex(static_cast<int64_t>(width) + i, width, wrap)];
    }
}

void RestoreFourthBytes(uint8_t* out, const uint8_t* keep, int32_t width) {
    uint32_t* o = reinterpret_cast<uint32_t*>(out);
    const uint32_t* k = reinterpret_cast<const uint32_t*>(keep);
    for (int32_t x = 0; x < width; ++x) o[x] = (o[x] & kColourMask) | (k[x] & ~kColourMask);
}

// A row of averages from per-byte sums; the fourth bytes are then put back
// from `keep`, a row that holds them. Kept out of line: inlined where the
// divider is built, the compiler widens the 16-bit products to 32-bit lanes.
[[gnu::noinline]] void StoreAverages(uint8_t* __restrict out, const uint16_t* __restrict sums, const uint8_t* keep,
                                     int32_t width, const HalfWordDivider& divide) {
    const uint16_t magic = divide.magic;
    const uint16_t divisor = divide.divisor;
    for (int32_t j = 0; j < 4 * width; ++j) {
        const uint16_t n = sums[j];
        const auto q = static_cast<uint16_t>((uint32_t{n} * magic) >> 16);
        const auto rest = static_cast<uint16_t>(n - q * divisor);
        out[j] = static_cast<uint8_t>(q + (rest >= divisor));
    }
    RestoreFourthBytes(out, keep, width);
}

void StoreAverages(uint8_t* __restrict out, const uint32_t* __restrict sums, const uint8_t* keep, int32_t width,
                   const WordDivider& divide) {
    const double reciprocal = divide.reciprocal;
    for (int32_t j = 0; j < 4 * width; ++j) {
        const double n = static_cast<int32_t>(sums[j]);
        out[j] = static_cast<uint8_t>(static_cast<int32_t>((n + 0.5) * reciprocal));
    }
    RestoreFourthBytes(out, keep, width);
}

// ---- Median denoise ----

uint8_t Median3(uint8_t a, uint8_t b, uint8_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

uint8_t Median5(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e) {
    return Median3(e, std::max(std::min(a, b), std::min(c, d)), std::min(std::max(a, b), std::max(c, d)));
}

// Bytes [begin, end) of a row: the median of each byte, the bytes of the rows
// below and above, and the bytes one pixel on and one pixel back in memory.
void MedianBytes(uint8_t* __restrict out, const uint8_t* __restrict src, const uint8_t* __restrict down,
                 const uint8_t* __restrict up, int32_t begin, int32_t end) {
    for (int32_t j = begin; j < end; ++j) out[j] = Median5(src[j], down[j], up[j], src[j + 4], src[j - 4]);
}

// ---- Sums of shifted runs (motion blur, narrow box windows) ----

// Adds `count` pixels (all four bytes) of a source run to the sums.
template <typename Sum>
void AddRun(Sum* __restrict sums, const uint8_t* __restrict src, int32_t count) {
    for (int32_t j = 0; j < 4 * count; ++j) sums[j] += src[j];
}

template <typename Sum>
void AddRepeated(Sum* sums, const uint8_t* pixel, int32_t count) {
    for (int32_t x = 0; x < count; ++x) {
        for (int c = 0; c < 4; ++c) sums[4 * x + c] += pixel[c];
    }
}

// Adds the source row shifted by dx (sums[x] += row[x + dx]) with the edge
// rule; |dx| is at most half the width, so a wrap needs one step.
template <typename Sum>
void AddShiftedRow(Sum* sums, const uint8_t* row, int32_t width, int32_t dx, bool wrap) {
    if (dx >= 0) {
        AddRun(sums, row + 4 * dx, width - dx);
        Sum* beyond = sums + 4 * (width - dx);  // columns past the right edge
        if (wrap) {
            AddRun(beyond, row, dx);
        } else {
            AddRepeated(beyond, row + 4 * (width - 1), dx);
        }
    } else {
        AddRun(sums - 4 * dx, row, width + dx);  // columns before the left edge come first
        if (wrap) {
            AddRun(sums, row + 4 * (width + dx), -dx);
        } else {
            AddRepeated(sums, row, -dx);
        }
    }
}

// Each canvas pixel becomes the average of the copy's pixels at its sample
// offsets, under the edge rule.
template <typename Sum>
void AverageSamples(Engine& e, const std::vector<int32_t>& dx, const std::vector<int32_t>& dy, bool wrap) {
    const int32_t height = e.height;
    const auto n = static_cast<int32_t>(dx.size());
    const DividerFor<Sum> divide(static_cast<uint32_t>(n));
    ParallelRows(e, height, int64_t{e.width} * n, [&](int32_t begin, int32_t end) {
        std::vector<Sum> sums(4 * static_cast<size_t>(e.width));
        for (int32_t y = begin; y < end; ++y) {
            std::fill(sums.begin(), sums.end(), 0);
            for (int32_t k = 0; k < n; ++k) {
                int32_t row = y + dy[k];
                if (row < 0) row = wrap ? row + height : 0;
                if (row >= height) row = wrap ? row - height : height - 1;
                AddShiftedRow(sums.data(), e.scratchA + e.rowOffset[row], e.width, dx[k], wrap);
            }
            StoreAverages(e.canvas + e.rowOffset[y], sums.data(), e.scratchA + e.rowOffset[y], e.width, divide);
        }
    });
}

// ---- Box blur ----

// Index -> how often it occurs in the window p - (a + 1) .. p + a of a line
// of `size` under the edge rule; only indexes that occur are listed.
struct WindowCount {
    int32_t index;
    uint32_t count;
};

std::vector<WindowCount> WindowAt(int32_t p, int32_t radius, int32_t size, bool wrap) {
    std::vector<uint32_t> counts(size, 0);
    const int64_t length = 2 * (static_cast<int64_t>(radius) + 1);
    const int64_t first = int64_t{p} - radius - 1;  // the window is first .. p + radius
    const int64_t last = int64_t{p} + radius;
    if (wrap) {
        const int32_t start = EdgeIndex(first, size, true);
        const int64_t rest = length % size;
        for (int32_t i = 0; i < size; ++i) counts[i] = static_cast<uint32_t>(length / size);
        for (int64_t j = 0; j < rest; ++j) ++counts[(start + j) % size];
    } else {
        if (first < 0) counts[0] += static_cast<uint32_t>(std::min<int64_t>(last, -1) - first + 1);
        if (last > size - 1) counts[size - 1] += static_cast<uint32_t>(last - std::max<int64_t>(first, size) + 1);
        for (int64_t i = std::max<int64_t>(first, 0); i <= std::min<int64_t>(last, size - 1); ++i) ++counts[i];
    }
    std::vector<WindowCount> window;
    for (int32_t i = 0; i < size; ++i) {
        if (counts[i] != 0) window.push_back({i, counts[i]});
    }
    return window;
}

// Per position p >= 1 of a line: the index that enters the window (p + a) and
// the one that leaves it (p - a - 2), both under the edge rule.
struct WindowSteps {
    std::vector<int32_t> enter;
    std::vector<int32_t> leave;
};

WindowSteps SlideWindow(int32_t radius, int32_t size, bool wrap) {
    WindowSteps steps{std::vector<int32_t>(size), std::vector<int32_t>(size)};
    for (int32_t p = 1; p < size; ++p) {
        steps.enter[p] = EdgeIndex(static_cast<int64_t>(p) + radius, size, wrap);
        steps.leave[p] = EdgeIndex(static_cast<int64_t>(p) - radius - 2, size, wrap);
    }
    return steps;
}

// Along each row: canvas row -> scratch A row, the fourth bytes copied. The
// four bytes of a pixel are summed side by side.
template <typename Sum>
void BoxRows(Engine& e, int32_t radius, uint32_t divisor, bool wrap) {
    const int32_t width = e.width;
    const std::vector<WindowCount> first = WindowAt(0, radius, width, wrap);
    const WindowSteps steps = SlideWindow(radius, width, wrap);
    const DividerFor<Sum> divide(divisor);
    ParallelRows(e, e.height, width, [&](int32_t begin, int32_t end) {
        std::vector<Sum> sums(4 * static_cast<size_t>(width));
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* in = e.canvas + e.rowOffset[y];
            Sum s[4] = {0, 0, 0, 0};
            for (const WindowCount& w : first) {
                for (int c = 0; c < 4; ++c) s[c] = static_cast<Sum>(s[c] + w.count * in[4 * w.index + c]);
            }
            for (int32_t x = 0;;) {
                for (int c = 0; c < 4; ++c) sums[4 * x + c] = s[c];
                if (++x == width) break;
                const uint8_t* enter = in + 4 * steps.enter[x];
                const uint8_t* leave = in + 4 * steps.leave[x];
                for (int c = 0; c < 4; ++c) s[c] = static_cast<Sum>(s[c] + enter[c] - leave[c]);
            }
            StoreAverages(e.scratchA + e.rowOffset[y], sums.data(), in, width, divide);
        }
    });
}

// Narrow windows along the rows: each of the window's few pixels is added as
// a whole run of the laid-out row, which vectorises where the running sum
// cannot.
void BoxRowsDirect(Engine& e, int32_t radius, bool wrap) {
    const int32_t width = e.width;
    const int32_t u = radius + 1;
    const HalfWordDivider divide(2 * static_cast<uint32_t>(u));
    ParallelRows(e, e.height, int64_t{width} * 2 * u, [&](int32_t begin, int32_t end) {
        std::vector<uint32_t> line(width + 2 * static_cast<size_t>(u));
        std::vector<uint16_t> sums(4 * static_cast<size_t>(width));
        for (int32_t y = begin; y < end; ++y) {
            const uint32_t* in = e.pixelRow(e.canvas, y);
            LayOutRow(in, width, u, wrap, line.data());
            std::fill(sums.begin(), sums.end(), 0);
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(line.data());
            for (int32_t t = 0; t < 2 * u; ++t) AddRun(sums.data(), bytes + 4 * t, width);
            StoreAverages(e.scratchA + e.rowOffset[y], sums.data(), reinterpret_cast<const uint8_t*>(in), width,
                          divide);
        }
    });
}

// Down the columns, all of a row at once: scratch A -> canvas. Each band of
// rows starts from its own first window, then slides; the sums are exact
// integers, so they are those of one slide from the top.
template <typename Sum>
void BoxColumns(Engine& e, int32_t radius, uint32_t divisor, bool wrap) {
    const int32_t width = e.width;
    const WindowSteps steps = SlideWindow(radius, e.height, wrap);
    const DividerFor<Sum> divide(divisor);
    ParallelRows(e, e.height, width, [&](int32_t begin, int32_t end) {
        std::vector<Sum> sums(4 * static_cast<size_t>(width), 0);
        for (const WindowCount& w : WindowAt(begin, radius, e.height, wrap)) {
            const uint8_t* row = e.scratchA + e.rowOffset[w.index];
            for (int32_t j = 0; j < 4 * width; ++j) sums[j] = static_cast<Sum>(sums[j] + w.count * row[j]);
        }
        for (int32_t y = begin;;) {
            StoreAverages(e.canvas + e.rowOffset[y], sums.data(), e.scratchA + e.rowOffset[y], width, divide);
            if (++y == end) break;
            const uint8_t* enter = e.scratchA + e.rowOffset[steps.enter[y]];
            const uint8_t* leave = e.scratchA + e.rowOffset[steps.leave[y]];
            for (int32_t j = 0; j < 4 * width; ++j) sums[j] = static_cast<Sum>(sums[j] + enter[j] - leave[j]);
        }
    });
}

// Rows first, then columns, each pass averaging 2a + 2 pixels by running
// sums, whose work per pixel does not grow with the radius. The rows go
// straight from the canvas into scratch A, which then holds what a copy of
// the canvas between the passes would.
void BoxBlur(Engine& e, int32_t radius, bool wrap) {
    const uint32_t divisor = 2 * (static_cast<uint32_t>(radius) + 1);
    if (divisor <= kMaxDirectWindow) {
        BoxRowsDirect(e, radius, wrap);
        BoxColumns<uint16_t>(e, radius, divisor, wrap);
    } else if (FitsHalfWords(divisor)) {
        BoxRows<uint16_t>(e, radius, divisor, wrap);
        BoxColumns<uint16_t>(e, radius, divisor, wrap);
    } else {
        BoxRows<uint32_t>(e, radius, divisor, wrap);
        BoxColumns<uint32_t>(e, radius, divisor, wrap);
    }
}

// ---- Gaussian blur ----

struct Tap {
    int32_t offset;  // from the first pixel of the window
    uint16_t weight;
};

// Weights of offsets -(a + 1) .. a; taps of weight 0 add nothing and are left out.
std::vector<Tap> GaussianTaps(int32_t radius, int32_t strength, uint32_t& total) {
    const int32_t u = radius + 1;
    std::vector<Tap> taps;
    total = 0;
    for (int32_t j = 0; j < 2 * u; ++j) {
        const double t = static_cast<double>(j - u) / (2 * u);
        const auto weight = static_cast<uint32_t>(256 * std::exp(kGaussianExponent * (strength * 0.01) * (t * t)));
        total += weight;
        if (weight != 0) taps.push_back({j, static_cast<uint16_t>(weight)});
    }
    return taps;
}

// The weights are symmetric about the centre, whose weight is 256: offset
// -(a + 1) stands alone, and each offset k in 1 .. a shares its weight with
// -k (t and -t square alike), so each pair of bytes is summed before it is
// weighted.
struct MirroredTap {
    int32_t k;
    uint16_t weight;
};

struct GaussianKernel {
    uint16_t farWeight = 0;  // offset -(a + 1)
    std::vector<MirroredTap> pairs;
};

GaussianKernel MirroredKernel(const std::vector<Tap>& taps, int32_t radius) {
    const int32_t u = radius + 1;
    GaussianKernel kernel;
    for (const Tap& tap : taps) {
        if (tap.offset == 0) kernel.farWeight = tap.weight;
        if (tap.offset > u) kernel.pairs.push_back({tap.offset - u, tap.weight});
    }
    return kernel;
}

// The sums are summed a slice of pixels at a time, so that they stay in the
// nearest cache while every tap adds to them.
constexpr int32_t kSlicePixels = 256;

// Out of line, so that the compiler keeps the products 16 bits wide (weights
// are at most 256): sums = 256 centre + weight far.
[[gnu::noinline]] void StartGaussianSums(uint32_t* __restrict sums, const uint8_t* __restrict centre,
                                         const uint8_t* __restrict far, uint16_t weight, int32_t count) {
    for (int32_t j = 0; j < count; ++j) sums[j] = (uint32_t{centre[j]} << 8) + static_cast<uint16_t>(weight * far[j]);
}

// sums += weight (a + b): the pair's sum fits 16 bits, and 16-bit by 16-bit
// products widen to 32 bits in vector lanes.
[[gnu::noinline]] void AddMirrored(uint32_t* __restrict sums, const uint8_t* __restrict a,
                                   const uint8_t* __restrict b, uint16_t weight, int32_t count) {
    for (int32_t j = 0; j < count; ++j) sums[j] += uint32_t{weight} * uint32_t{static_cast<uint16_t>(a[j] + b[j])};
}

// trunc((n + 1/2) / d), the same as n / d for the sums here. In double
// precision for any d, as WordDivider shows; in single precision for
// d <= 2^13: the two roundings move a value below 256 by at most 2^-15,
// less than its distance 1/(2d) >= 2^-14 from an integer. Single precision
// converts four sums to a vector register where double converts two.
template <typename Real>
[[gnu::noinline]] void StoreWeightedAverages(uint8_t* __restrict out, const uint32_t* __restrict sums, int32_t count,
                                             Real reciprocal) {
    for (int32_t j = 0; j < count; ++j) {
        const Real n = static_cast<Real>(static_cast<int32_t>(sums[j]));
        out[j] = static_cast<uint8_t>(static_cast<int32_t>((n + Real{0.5}) * reciprocal));
    }
}
constexpr uint32_t kMaxSingleDivisor = 1 << 13;

// The window of one output row or column, as byte rows: the centre, the
// lone far offset and the pairs in kernel order.
struct WindowRows {
    const uint8_t* centre;
    const uint8_t* far;
    std::vector<const uint8_t*> pairs;  // two per pair: -k, then +k
};

// One output row from its window rows; the fourth bytes come from `keep`.
template <typename Real>
void StoreGaussianRun(uint8_t* out, const uint8_t* keep, const GaussianKernel& kernel, const WindowRows& rows,
                      int32_t pixels, Real reciprocal, uint32_t* sums) {
    for (int32_t x = 0; x < pixels; x += kSlicePixels) {
        const int32_t count = 4 * std::min(kSlicePixels, pixels - x);
        const size_t at = 4 * static_cast<size_t>(x);
        StartGaussianSums(sums, rows.centre + at, rows.far + at, kernel.farWeight, count);
        for (size_t p = 0; p < kernel.pairs.size(); ++p) {
            AddMirrored(sums, rows.pairs[2 * p] + at, rows.pairs[2 * p + 1] + at, kernel.pairs[p].weight, count);
        }
        StoreWeightedAverages(out + at, sums, count, reciprocal);
    }
    RestoreFourthBytes(out, keep, pixels);
}

// Along each row: canvas row -> scratch A row, the fourth bytes copied.
template <typename Real>
void GaussianRows(Engine& e, int32_t radius, const GaussianKernel& kernel, Real reciprocal, bool wrap) {
    const int32_t width = e.width;
    const int32_t u = radius + 1;
    const auto work = static_cast<int64_t>(width * (kernel.pairs.size() + 1));
    ParallelRows(e, e.height, work, [&](int32_t begin, int32_t end) {
        std::vector<uint32_t> line(width + 2 * static_cast<size_t>(u));
        std::vector<uint32_t> sums(4 * kSlicePixels);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(line.data());
        WindowRows rows{bytes + 4 * u, bytes, {}};
        for (const MirroredTap& pair : kernel.pairs) {
            rows.pairs.push_back(bytes + 4 * (u - pair.k));
            rows.pairs.push_back(bytes + 4 * (u + pair.k));
        }
        for (int32_t y = begin; y < end; ++y) {
            const uint32_t* in = e.pixelRow(e.canvas, y);
            LayOutRow(in, width, u, wrap, line.data());
            StoreGaussianRun(e.scratchA + e.rowOffset[y], reinterpret_cast<const uint8_t*>(in), kernel, rows, width,
                             reciprocal, sums.data());
        }
    });
}

// Down the columns, all of a row at once: scratch A -> canvas.
template <typename Real>
void GaussianColumns(Engine& e, int32_t radius, const GaussianKernel& kernel, Real reciprocal, bool wrap) {
    const int32_t width = e.width;
    const int32_t u = radius + 1;
    const auto work = static_cast<int64_t>(width * (kernel.pairs.size() + 1));
    const auto row = [&](int64_t y) { return e.scratchA + e.rowOffset[EdgeIndex(y, e.height, wrap)]; };
    ParallelRows(e, e.height, work, [&](int32_t begin, int32_t end) {
        std::vector<uint32_t> sums(4 * kSlicePixels);
        WindowRows rows{nullptr, nullptr, std::vector<const uint8_t*>(2 * kernel.pairs.size())};
        for (int32_t y = begin; y < end; ++y) {
            rows.centre = row(y);
            rows.far = row(int64_t{y} - u);
            for (size_t p = 0; p < kernel.pairs.size(); ++p) {
                rows.pairs[2 * p] = row(int64_t{y} - kernel.pairs[p].k);
                rows.pairs[2 * p + 1] = row(int64_t{y} + kernel.pairs[p].k);
            }
            StoreGaussianRun(e.canvas + e.rowOffset[y], rows.centre, kernel, rows, width, reciprocal, sums.data());
        }
    });
}

// ---- Gaussian blur by levels ----

// Wide bells take few distinct weights: rising to the middle and falling
// again, the taps of weight w or more form one run. Level i adds `step` for
// every tap of its run [lo, hi), so a weighted sum is the sum over levels of
// step times a window sum, and a window sum is a difference of two prefix
// sums: the same integers as tap by tap, for work by levels, not taps.
struct Level {
    int32_t lo, hi;  // window offsets, as the taps'
    uint32_t step;
};

// The levels of the weights, lowest first; none if a level's taps are not
// one run.
std::vector<Level> LevelsOf(const std::vector<Tap>& taps) {
    std::vector<uint32_t> values;
    for (const Tap& t : taps) values.push_back(t.weight);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<Level> levels;
    uint32_t below = 0;
    for (uint32_t v : values) {
        Level l{INT32_MAX, INT32_MIN, v - below};
        int32_t count = 0;
        for (const Tap& t : taps) {
            if (t.weight < v) continue;
            l.lo = std::min(l.lo, t.offset);
            l.hi = std::max(l.hi, t.offset + 1);
            ++count;
        }
        if (count != l.hi - l.lo) return {};
        levels.push_back(l);
        below = v;
    }
    return levels;
}

// A prefix sum per lane; sums wrap, their differences stay exact.
void AddPrefixRow(uint32_t* __restrict next, const uint32_t* __restrict previous, const uint8_t* __restrict bytes,
                  int32_t lanes) {
    for (int32_t k = 0; k < lanes; ++k) next[k] = previous[k] + bytes[k];
}

// sums[j] for j < count: the levels' window sums from the prefix sums, whose
// entries for window offset 0 start at `prefix` and advance `lanes` per offset.
void SumLevels(uint32_t* __restrict sums, const uint32_t* __restrict prefix, const std::vector<Level>& levels,
               int32_t lanes, int32_t count) {
    std::fill(sums, sums + count, 0);
    for (const Level& l : levels) {
        const uint32_t* end = prefix + static_cast<size_t>(l.hi) * lanes;
        const uint32_t* begin = prefix + static_cast<size_t>(l.lo) * lanes;
        for (int32_t j = 0; j < count; ++j) sums[j] += l.step * (end[j] - begin[j]);
    }
}

// Output pixels handed to one prefix run along a row or down a strip: the
// prefix sums cover them and the window's 2(a + 1) more.
constexpr int32_t kLevelChunk = 256;
// Columns per strip down the image, summed side by side.
constexpr int32_t kLevelStrip = 16;

// Along each row, as GaussianRows, in chunks of kLevelChunk pixels.
void GaussianRowsByLevels(Engine& e, int32_t radius, const std::vector<Level>& levels, const WordDivider& divide,
                          bool wrap) {
    const int32_t width = e.width;
    const int32_t u = radius + 1;
    const auto work = static_cast<int64_t>(width * levels.size());
    ParallelRows(e, e.height, work, [&](int32_t begin, int32_t end) {
        std::vector<uint32_t> line(width + 2 * static_cast<size_t>(u));
        std::vector<uint32_t> prefix(4 * (kLevelChunk + 2 * static_cast<size_t>(u) + 1));
        std::vector<uint32_t> sums(4 * kLevelChunk);
        for (int32_t y = begin; y < end; ++y) {
            const uint32_t* in = e.pixelRow(e.canvas, y);
            LayOutRow(in, width, u, wrap, line.data());
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(line.data());
            uint8_t* out = e.scratchA + e.rowOffset[y];
            for (int32_t x0 = 0; x0 < width; x0 += kLevelChunk) {
                const int32_t n = std::min(kLevelChunk, width - x0);
                for (int32_t r = 0; r < n + 2 * u; ++r) {
                    AddPrefixRow(&prefix[4 * (r + 1)], &prefix[4 * r], bytes + 4 * (static_cast<size_t>(x0) + r), 4);
                }
                SumLevels(sums.data(), prefix.data(), levels, 4, 4 * n);
                StoreAverages(out + 4 * x0, sums.data(), reinterpret_cast<const uint8_t*>(in + x0), n, divide);
            }
        }
    });
}

// Down the columns, as GaussianColumns, kLevelStrip columns side by side in
// chunks of kLevelChunk rows.
void GaussianColumnsByLevels(Engine& e, int32_t radius, const std::vector<Level>& levels,
                             const WordDivider& divide, bool wrap) {
    const int32_t u = radius + 1;
    const int32_t strips = (e.width + kLevelStrip - 1) / kLevelStrip;
    const auto work = static_cast<int64_t>(e.height) * kLevelStrip * static_cast<int64_t>(levels.size());
    ParallelRows(e, strips, work, [&](int32_t begin, int32_t end) {
        std::vector<uint32_t> prefix(4 * kLevelStrip * (kLevelChunk + 2 * static_cast<size_t>(u) + 1));
        std::vector<uint32_t> sums(4 * kLevelStrip * kLevelChunk);
        for (int32_t strip = begin; strip < end; ++strip) {
            const int32_t x0 = strip * kLevelStrip;
            const int32_t lanes = 4 * std::min(kLevelStrip, e.width - x0);
            for (int32_t y0 = 0; y0 < e.height; y0 += kLevelChunk) {
                const int32_t n = std::min(kLevelChunk, e.height - y0);
                for (int32_t r = 0; r < n + 2 * u; ++r) {
                    const int32_t row = EdgeIndex(static_cast<int64_t>(y0) + r - u, e.height, wrap);
                    AddPrefixRow(&prefix[static_cast<size_t>(r + 1) * lanes], &prefix[static_cast<size_t>(r) * lanes],
                                 e.scratchA + e.rowOffset[row] + 4 * x0, lanes);
                }
                SumLevels(sums.data(), prefix.data(), levels, lanes, n * lanes);
                for (int32_t i = 0; i < n; ++i) {
                    const size_t at = e.rowOffset[y0 + i] + 4 * static_cast<size_t>(x0);
                    StoreAverages(e.canvas + at, &sums[static_cast<size_t>(i) * lanes], e.scratchA + at, lanes / 4,
                                  divide);
                }
            }
        }
    });
}

template <typename Real>
void GaussianPasses(Engine& e, int32_t radius, const GaussianKernel& kernel, uint32_t total, bool wrap) {
    const Real reciprocal = Real{1} / static_cast<Real>(total);  // the total is at least the centre's 256
    GaussianRows(e, radius, kernel, reciprocal, wrap);
    GaussianColumns(e, radius, kernel, reciprocal, wrap);
}

// Both passes are paid from the run's work budget before either runs, one
// unit per weighted sum of a pixel: a hostile radius on a large photo would
// otherwise cost minutes. A blur the budget cannot pay is not done.
bool PayForGaussianPasses(Engine& e, size_t sumsPerPixel) {
    return PayWork(e, 2 * static_cast<int64_t>(sumsPerPixel) * e.pixelCount * kWorkPerBlurSum);
}

void GaussianBlur(Engine& e, int32_t radius, int32_t strength, bool wrap) {
    uint32_t total = 0;
    const std::vector<Tap> taps = GaussianTaps(radius, strength, total);
    // The search for levels looks at every tap for each distinct weight
    // (weights are 1 .. 256); on a small image it outweighs the passes.
    if (!PayWork(e, static_cast<int64_t>(taps.size()) * std::min<int64_t>(taps.size(), 256))) return;
    // A level costs about two taps, and its prefix sums one more.
    const std::vector<Level> levels = LevelsOf(taps);
    if (!levels.empty() && 2 * levels.size() + 1 < taps.size()) {
        if (!PayForGaussianPasses(e, 2 * levels.size() + 1)) return;
        const WordDivider divide(total);
        GaussianRowsByLevels(e, radius, levels, divide, wrap);
        GaussianColumnsByLevels(e, radius, levels, divide, wrap);
        return;
    }
    const GaussianKernel kernel = MirroredKernel(taps, radius);
    if (!PayForGaussianPasses(e, kernel.pairs.size() + 1)) return;
    if (total <= kMaxSingleDivisor) {
        GaussianPasses<float>(e, radius, kernel, total, wrap);
    } else {
        GaussianPasses<double>(e, radius, kernel, total, wrap);
    }
}

}  // namespace

// The five values per byte: itself, below (itself on the last row), above
// (the last row's on the first row), and the next and previous pixels in
// memory order, which run on into the neighbouring rows. The last pixel's
// next is the buffer's slack; the first pixel's previous is itself.
void MedianDenoise(Engine& e, Step&) {
    // The copy and the median pass.
    if (!e.canvas || !PayWork(e, PassWork(e, 2))) return;
    CopyCanvasToScratchA(e);
    const int32_t rowBytes = 4 * e.width;
    ParallelRows(e, e.height, e.width, [&](int32_t first, int32_t last) {
        for (int32_t y = first; y < last; ++y) {
            const uint8_t* src = e.scratchA + e.rowOffset[y];
            const uint8_t* up = e.scratchA + e.rowOffset[y == 0 ? e.height - 1 : y - 1];
            const uint8_t* down = e.scratchA + e.rowOffset[y + 1 == e.height ? y : y + 1];
            uint8_t* out = e.canvas + e.rowOffset[y];
            int32_t begin = 0;
            if (y == 0) {
                for (int c = 0; c < 4; ++c) out[c] = Median5(src[c], down[c], up[c], src[c + 4], src[c]);
                begin = 4;
            }
            MedianBytes(out, src, down, up, begin, rowBytes);
            RestoreFourthBytes(out, src, e.width);
        }
    });
}

// The sum over the 2L samples of every pixel is built row by row: each
// sample offset adds a whole shifted source row.
void MotionBlur(Engine& e, Step& step) {
    if (!e.canvas) return;
    ClampDeclared(e, step, kHalfLength);
    const int32_t half = step.words[kHalfLength];
    // The copy, and every pixel's 2L samples.
    if (!PayWork(e, PassWork(e, 1 + 2 * int64_t{half}))) return;
    CopyCanvasToScratchA(e);
    if (half == 0) return;  // no samples to average
    const double angle = step.words[kMotionAngle] * kRadiansPerDegree;
    const double s = static_cast<float>(std::sin(angle));
    const double c = static_cast<float>(std::cos(angle));
    const int32_t n = 2 * half;
    std::vector<int32_t> dx(n), dy(n);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t t = k - half;
        dx[k] = static_cast<int32_t>(t * s);
        dy[k] = static_cast<int32_t>(t * c);
    }
    if (FitsHalfWords(static_cast<uint32_t>(n))) {
        AverageSamples<uint16_t>(e, dx, dy, step.tileable);
    } else {
        AverageSamples<uint32_t>(e, dx, dy, step.tileable);
    }
}

// Radius below 0 counts as 0 (a window needs a pixel), and box radii far
// beyond any image are held at kMaxBoxRadius; in Gaussian mode the radius is
// held to what the weight table holds and negative strengths, whose weights
// would grow without bound, count as 0. The words themselves stay as they are.
void SoftBlur(Engine& e, Step& step) {
    if (!e.canvas) return;
    const int32_t radius = step.words[kRadius];
    if (step.words[kBlurMode] == kBoxMode) {
        // Rows then columns, each pixel's window by running sums.
        if (PayWork(e, PassWork(e, 2 * kWorkPerBoxPixel))) BoxBlur(e, std::clamp(radius, 0, kMaxBoxRadius), step.tileable);
    } else {
        static_assert(2 * (kMaxGaussianRadius + 1) == kGaussianTableSize);
        GaussianBlur(e, std::clamp(radius, 0, kMaxGaussianRadius), std::max(step.words[kStrength], 0), step.tileable);
    }
}

}  // namespace vyx
