// Displacement warps: every canvas pixel is resampled bilinearly from an
// unwarped copy of the canvas in scratch A, at a position each warp computes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "warps_kinds.h"
#include "filter_support.h"

namespace vyx {
namespace {

// Sine and brightness warps share their amplitude words.
constexpr const KindDeclaration* kDisplacementKinds[] = {&kinds::kSineWarp, &kinds::kBrightnessWarp};
enum AmplitudeWords {
    kXAmplitude = WordIndex(kDisplacementKinds, "x-amplitude"),
    kYAmplitude = WordIndex(kDisplacementKinds, "y-amplitude"),
};
enum SineWords {
    kXWaves = WordIndex(kinds::kSineWarp, "x-waves"),
    kYWaves = WordIndex(kinds::kSineWarp, "y-waves"),
    kXPhase = WordIndex(kinds::kSineWarp, "x-phase"),
    kYPhase = WordIndex(kinds::kSineWarp, "y-phase"),
    kSineEdges = WordIndex(kinds::kSineWarp, "edges"),
};
enum BrightnessWords {
    kXDivisor = WordIndex(kinds::kBrightnessWarp, "x-divisor"),
    kYDivisor = WordIndex(kinds::kBrightnessWarp, "y-divisor"),
    kBrightnessEdges = WordIndex(kinds::kBrightnessWarp, "edges"),
    kMapLayer = WordIndex(kinds::kBrightnessWarp, "layer"),
};
enum RippleWords {
    kRippleAmplitude = WordIndex(kinds::kRipple, "amplitude"),
    kFrequency = WordIndex(kinds::kRipple, "frequency"),
    kRippleEdges = WordIndex(kinds::kRipple, "edges"),
    kPhase = WordIndex(kinds::kRipple, "phase"),
};

// Single-precision constants of the ripple, widened exactly.
constexpr double kRippleRing = 0.00390625f;
constexpr double kRippleDegree = 0.017453292f;
// Work of one warped pixel, a bilinear sample, in units of about one pixel
// update; the ripple adds a root and a sine for every four pixels. A pixel
// whose neighbours may lie past an edge is sampled the long way, which costs
// more, most when it wraps (remainders of 64-bit values).
constexpr int64_t kWorkPerWarpedPixel = 10;
constexpr int64_t kWorkPerRipplePixel = 12;
constexpr int64_t kWorkPerWrappedEdgePixel = 48;
constexpr int64_t kWorkPerClampedEdgePixel = 16;
// A brightness warp's shift for one grey: a sine and a cosine.
constexpr int64_t kWorkPerShiftLevel = 16;
// Integer parts beyond this are far outside any image; clamping them keeps
// wrapping and clamping exact without overflow.
constexpr double kFarAway = 0x1p62;

// What happens to neighbours outside the image: they wrap around it, or
// repeat the nearest edge pixel.
enum class Edge { Wrapped, Clamped };
template <Edge edge>
using EdgeTag = std::integral_constant<Edge, edge>;

struct Position {
    float x;
    float y;
};

// The unwarped copy and the canvas the warps write to.
struct WarpFrame {
    const Engine& e;
    const uint8_t* source;
    // Positions below these have both neighbours inside the image.
    float columnLimit;
    float rowLimit;
};

// The largest float not above n, so that comparing with it never admits a
// position at or past n.
float FloatNotAbove(int32_t n) {
    const float f = static_cast<float>(n);
    return static_cast<double>(f) > n ? std::nextafter(f, 0.0f) : f;
}

// Edge mode word 1 wraps neighbours outside the image; any other clamps.
bool Wraps(int32_t mode) { return mode == 1; }

// Pays for the copy and a warp pass of `workPerPixel` units a pixel, and
// more for the pixels of the `columns` columns and `rows` rows whose samples
// may fall near an edge; then makes the copy. Nothing, the canvas left
// alone, when the run cannot pay.
std::optional<WarpFrame> BeginWarp(Engine& e, int64_t workPerPixel, int32_t mode, int64_t columns, int64_t rows) {
    const int64_t nearEdges = std::min<int64_t>(
        e.pixelCount, std::min<int64_t>(columns, e.width) * e.height + std::min<int64_t>(rows, e.height) * e.width);
    const int64_t perEdgePixel = Wraps(mode) ? kWorkPerWrappedEdgePixel : kWorkPerClampedEdgePixel;
    if (!PayWork(e, PassWork(e, 1 + workPerPixel) + nearEdges * perEdgePixel)) return std::nullopt;
    CopyCanvasToScratchA(e);
    return WarpFrame{e, e.scratchA, FloatNotAbove(e.width - 1), FloatNotAbove(e.height - 1)};
}

// Blends four pixels with 8-bit weights, truncating as the integer formula
// does: B and R side by side in one word, G alone.
inline uint32_t Blend(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    constexpr uint32_t kBlueRed = 0x00FF00FF;
    constexpr uint64_t kWideLanes = 0x0000FFFF0000FFFFull;
    constexpr uint64_t kByteLanes = 0x000000FF000000FFull;
    const uint32_t gx = 256 - fx;
    const uint32_t gy = 256 - fy;
    // Across: each lane is at most 255 * 256, so 16-bit lanes never carry.
    const uint32_t topBR = (p00 & kBlueRed) * gx + (p10 & kBlueRed) * fx;
    const uint32_t bottomBR = (p01 & kBlueRed) * gx + (p11 & kBlueRed) * fx;
    const uint32_t topG = ((p00 >> 8) & 0xFF) * gx + ((p10 >> 8) & 0xFF) * fx;
    const uint32_t bottomG = ((p01 >> 8) & 0xFF) * gx + ((p11 >> 8) & 0xFF) * fx;
    // Down: products reach 24 bits, so B and R move to 32-bit lanes.
    auto widen = [](uint32_t v) { return static_cast<uint64_t>(v & 0xFFFF) | static_cast<uint64_t>(v >> 16) << 32; };
    const uint64_t sumBR = ((widen(topBR) * gy >> 8) & kWideLanes) + ((widen(bottomBR) * fy >> 8) & kWideLanes);
    const uint64_t br = (sumBR >> 8) & kByteLanes;
    const uint32_t g = ((topG * gy >> 8) + (bottomG * fy >> 8)) >> 8;
    return static_cast<uint32_t>(br) | static_cast<uint32_t>(br >> 16) | g << 8;
}

// The two neighbours along one axis and the 8-bit weight of the second.
struct Neighbours {
    int32_t first;
    int32_t second;
    uint32_t weight;
};

template <Edge edge>
int32_t IntoImage(int64_t c, int32_t size) {
    if constexpr (edge == Edge::Wrapped) {
        const int64_t m = c % size;
        return static_cast<int32_t>(m < 0 ? m + size : m);
    } else {
        return static_cast<int32_t>(std::clamp<int64_t>(c, 0, size - 1));
    }
}

// Any coordinate, negative, far away or not a number, names pixels inside
// the image: NaN counts as 0, infinities as the farthest finite value.
template <Edge edge>
Neighbours NeighboursAt(double v, int32_t size) {
    if (std::isnan(v)) v = 0;
    const double whole = std::floor(v);
    const int64_t c = static_cast<int64_t>(std::clamp(whole, -kFarAway, kFarAway));
    const uint32_t weight = std::isfinite(v) ? static_cast<uint32_t>((v - whole) * 256) : 0;
    return {IntoImage<edge>(c, size), IntoImage<edge>(c + 1, size), weight};
}

template <Edge edge>
uint32_t SampleNearEdge(const WarpFrame& f, double x, double y) {
    const Neighbours cx = NeighboursAt<edge>(x, f.e.width);
    const Neighbours cy = NeighboursAt<edge>(y, f.e.height);
    const uint32_t* r0 = reinterpret_cast<const uint32_t*>(f.source + f.e.rowOffset[cy.first]);
    const uint32_t* r1 = reinterpret_cast<const uint32_t*>(f.source + f.e.rowOffset[cy.second]);
    return Blend(r0[cx.first], r0[cx.second], r1[cx.first], r1[cx.second], cx.weight, cy.weight);
}

// The colour of the copy at (x, y); positions whose four neighbours lie
// inside the image take the short way.
template <Edge edge>
inline uint32_t Sample(const WarpFrame& f, Position p) {
    if (!(p.x >= 0 && p.x < f.columnLimit && p.y >= 0 && p.y < f.rowLimit)) return SampleNearEdge<edge>(f, p.x, p.y);
    // Whole and fractional parts of a non-negative float are exact in float.
    const int32_t ix = static_cast<int32_t>(p.x);
    const int32_t iy = static_cast<int32_t>(p.y);
    const uint32_t fx = static_cast<uint32_t>((p.x - static_cast<float>(ix)) * 256.0f);
    const uint32_t fy = static_cast<uint32_t>((p.y - static_cast<float>(iy)) * 256.0f);
    const uint32_t* r0 = reinterpret_cast<const uint32_t*>(f.source + f.e.rowOffset[iy]) + ix;
    const uint32_t* r1 = reinterpret_cast<const uint32_t*>(f.source + f.e.rowOffset[iy + 1]) + ix;
    return Blend(r0[0], r0[1], r1[0], r1[1], fx, fy);
}

// Writes bytes 0-2 of every pixel of canvas row y from the copy at the
// positions `at(x)` gives; the fourth byte stays.
template <Edge edge, class PositionOf>
void WarpRow(const WarpFrame& f, int32_t y, PositionOf at) {
    uint32_t* out = f.e.pixelRow(f.e.canvas, y);
    const int32_t width = f.e.width;
    for (int32_t x = 0; x < width; ++x) {
        out[x] = (out[x] & kFourthByte) | Sample<edge>(f, at(x));
    }
}

// Runs a warp with the sampler its edge-mode word selects.
template <class Warp>
void WithEdgeMode(int32_t mode, Warp warp) {
    if (Wraps(mode)) {
        warp(EdgeTag<Edge::Wrapped>{});
    } else {
        warp(EdgeTag<Edge::Clamped>{});
    }
}

}  // namespace

// The horizontal shift depends on the row only and the vertical one on the
// column only, so each wave is evaluated once per row or column.
void SineWarp(Engine& e, Step& step) {
    if (!e.canvas) return;
    ClampDeclared(e, step, kXAmplitude);
    ClampDeclared(e, step, kYAmplitude);
    ClampDeclared(e, step, kXPhase);
    ClampDeclared(e, step, kYPhase);
    const int32_t ax = step.words[kXAmplitude], ay = step.words[kYAmplitude];
    const int32_t nx = step.words[kXWaves], ny = step.words[kYWaves];
    const int32_t px = step.words[kXPhase], py = step.words[kYPhase];
    // Positions reach 2A past their pixel, A the amplitude, toward the far edges.
    const auto frame = BeginWarp(e, kWorkPerWarpedPixel, step.words[kSineEdges], 2 * int64_t{ax} + 1, 2 * int64_t{ay} + 1);
    if (!frame) return;
    const WarpFrame& f = *frame;
    const double columnPeriod = e.width / (2.0 * nx);
    const double rowPeriod = e.height / (2.0 * ny);
    std::vector<double> down(e.width);
    for (int32_t x = 0; x < e.width; ++x) {
        down[x] = ay * std::cos(static_cast<double>(x + px) * kPi / columnPeriod);
    }
    WithEdgeMode(step.words[kSineEdges], [&](auto edge) {
        ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
            for (int32_t y = begin; y < end; ++y) {
                const double across = ax * std::sin(static_cast<double>(y + py) * kPi / rowPeriod);
                const double rowBase = y + ay;
                WarpRow<edge.value>(f, y, [&](int32_t x) {
                    return Position{static_cast<float>(static_cast<double>(x + ax) + across),
                                    static_cast<float>(rowBase + down[x])};
                });
            }
        });
    });
}

// The shift depends on the map's grey value only: one table entry per grey.
void BrightnessWarp(Engine& e, Step& step) {
    if (!e.canvas) return;
    uint8_t* map = e.layer(step.words[kMapLayer]);
    if (!map) return;
    ClampDeclared(e, step, kXAmplitude);
    ClampDeclared(e, step, kYAmplitude);
    const int32_t ax = step.words[kXAmplitude], ay = step.words[kYAmplitude];
    const int32_t kx = step.words[kXDivisor], ky = step.words[kYDivisor];
    // A divisor of 0 would make every angle infinite: such words give angle 0.
    auto angle = [](int32_t g, int32_t k) { return k == 129 ? 0.0 : g * kPi / (129.0 - k); };
    // A sine and a cosine for every grey.
    if (!PayWork(e, 255 * kWorkPerShiftLevel)) return;
    double across[255];
    double down[255];
    for (int32_t g = 0; g < 255; ++g) {
        across[g] = std::sin(angle(g, kx)) * ax;
        down[g] = std::cos(angle(g, ky)) * ay;
    }
    const auto frame =
        BeginWarp(e, kWorkPerWarpedPixel, step.words[kBrightnessEdges], 2 * int64_t{ax} + 1, 2 * int64_t{ay} + 1);
    if (!frame) return;
    const WarpFrame& f = *frame;
    const LookupTables& t = e.tables;
    WithEdgeMode(step.words[kBrightnessEdges], [&](auto edge) {
        ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
            for (int32_t y = begin; y < end; ++y) {
                const uint32_t* greys = e.pixelRow(map, y);
                const double rowBase = y + ay;
                WarpRow<edge.value>(f, y, [&](int32_t x) {
                    const int32_t g = Grey(t, greys[x]);
                    return Position{static_cast<float>(across[g] + static_cast<double>(x + ax)),
                                    static_cast<float>(down[g] + rowBase)};
                });
            }
        });
    });
}

// The shift depends on the distance to the centre only, so rows mirrored
// about the centre row share one table of shifts by |dx|.
void Ripple(Engine& e, Step& step) {
    if (!e.canvas) return;
    const int32_t a = step.words[kRippleAmplitude];
    const double ring = step.words[kFrequency] * kRippleRing;
    const double phase = step.words[kPhase] * kRippleDegree;
    const int64_t o = a / 16;
    const int32_t cx = e.width / 2, cy = e.height / 2;
    // Positions lie A/16 + A/32 at most from their pixel, A the amplitude.
    const int64_t reach = 3 * std::abs(int64_t{a}) / 32 + 2;
    const auto frame = BeginWarp(e, kWorkPerRipplePixel, step.words[kRippleEdges], reach, reach);
    if (!frame) return;
    const WarpFrame& f = *frame;
    // Each pair of mirrored rows is written once: the pairs split freely.
    WithEdgeMode(step.words[kRippleEdges], [&](auto edge) {
        ParallelRows(e, cy + 1, 2 * int64_t{e.width}, [&](int32_t begin, int32_t end) {
            std::vector<double> shift(cx + 1);
            for (int32_t ady = begin; ady < end; ++ady) {
                for (int32_t adx = 0; adx <= cx; ++adx) {
                    const double r = std::sqrt(static_cast<double>(int64_t{ady} * ady + int64_t{adx} * adx));
                    shift[adx] = std::sin(r * ring + phase) * a * 0.03125;
                }
                auto warpRow = [&](int32_t y) {
                    const double rowBase = static_cast<double>(o + y);
                    WarpRow<edge.value>(f, y, [&](int32_t x) {
                        const double d = shift[std::abs(x - cx)];
                        return Position{static_cast<float>(static_cast<double>(o + x) + d),
                                        static_cast<float>(rowBase + d)};
                    });
                };
                warpRow(cy - ady);
                if (ady > 0 && cy + ady < e.height) warpRow(cy + ady);
            }
        });
    });
}

}  // namespace vyx
