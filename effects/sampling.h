// Bilinear samplers of scratch buffer A, shared by the resampling transforms,
// the kaleidoscope and the cell warps.
#pragma once
// SSE2 operations by their SIMDe names: SSE2 itself on x86, NEON on ARM and
// plain C++ elsewhere, every one giving SSE2's exact results.
#include <simde/x86/sse2.h>

#include <cstdint>

#include "../engine/engine.h"
#include "common.h"

namespace vyx {

// Bilinear blends in integers, with weights in 1/256: each row's blend is
// truncated before the two rows are summed. Channels sit in 16-bit lanes and
// no value exceeds 16 bits: a (256 - fx) + b fx is at most 65280, and its
// product with a row weight is divided by 256 by joining the product's high
// and low halves.

// The channels of pixel a in lanes 0 - 3 and of pixel b in lanes 4 - 7.
inline simde__m128i ChannelLanes(uint32_t a, uint32_t b) {
    return simde_mm_unpacklo_epi8(simde_mm_unpacklo_epi32(simde_mm_cvtsi32_si128(static_cast<int>(a)),
                                                          simde_mm_cvtsi32_si128(static_cast<int>(b))),
                                  simde_mm_setzero_si128());
}

// Weight a in lanes 0 - 3, weight b in lanes 4 - 7.
inline simde__m128i WeightLanes(uint32_t a, uint32_t b) {
    return simde_mm_unpacklo_epi64(simde_mm_set1_epi16(static_cast<int16_t>(a)),
                                   simde_mm_set1_epi16(static_cast<int16_t>(b)));
}

// Per lane, (left (256 - weight) + right weight) and (value weight) / 256.
inline simde__m128i Across(simde__m128i left, simde__m128i right, simde__m128i weight) {
    return simde_mm_add_epi16(simde_mm_mullo_epi16(left, simde_mm_sub_epi16(simde_mm_set1_epi16(256), weight)),
                              simde_mm_mullo_epi16(right, weight));
}
inline simde__m128i Scale(simde__m128i value, simde__m128i weight) {
    return simde_mm_or_si128(simde_mm_slli_epi16(simde_mm_mulhi_epu16(value, weight), 8),
                             simde_mm_srli_epi16(simde_mm_mullo_epi16(value, weight), 8));
}

// One pixel's neighbours: the top pair's channels in lanes 0 - 3, the bottom
// pair's in lanes 4 - 7. Bytes 0 - 2; byte 3 is 0.
inline uint32_t BlendNeighbours(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    if ((fx | fy) == 0) return p00 & 0xFFFFFFu;
    const simde__m128i rows =
        Scale(Across(ChannelLanes(p00, p01), ChannelLanes(p10, p11), WeightLanes(fx, fx)), WeightLanes(256 - fy, fy));
    const simde__m128i sum = simde_mm_srli_epi16(simde_mm_add_epi16(rows, simde_mm_srli_si128(rows, 8)), 8);
    return static_cast<uint32_t>(simde_mm_cvtsi128_si32(simde_mm_packus_epi16(sum, sum))) & 0xFFFFFFu;
}

// A sample's four neighbours and its fractions.
struct Neighbours {
    uint32_t p00, p10, p01, p11;
    uint32_t fx, fy;
};

// Two pixels' blends at once, pixel a in lanes 0 - 3 and b in lanes 4 - 7:
// a's colour in bits 0 - 23 of the result, b's in bits 32 - 55.
inline uint64_t BlendPair(const Neighbours& a, const Neighbours& b) {
    const simde__m128i across = WeightLanes(a.fx, b.fx);
    const simde__m128i down = WeightLanes(a.fy, b.fy);
    const simde__m128i top = Scale(Across(ChannelLanes(a.p00, b.p00), ChannelLanes(a.p10, b.p10), across),
                                   simde_mm_sub_epi16(simde_mm_set1_epi16(256), down));
    const simde__m128i bottom = Scale(Across(ChannelLanes(a.p01, b.p01), ChannelLanes(a.p11, b.p11), across), down);
    const simde__m128i sum = simde_mm_srli_epi16(simde_mm_add_epi16(top, bottom), 8);
    return static_cast<uint64_t>(simde_mm_cvtsi128_si64(simde_mm_packus_epi16(sum, sum))) & 0x00FFFFFF00FFFFFFu;
}

// Bytes 0 - 2 of `colour` into a pixel, keeping its fourth byte.
inline void StoreColour(uint32_t* out, uint32_t colour) { *out = (*out & kFourthByte) | colour; }

// Scratch buffer A as the samplers read it. A copy of the geometry, so that
// loops writing pixels need not reload it from the engine.
struct SourceImage {
    explicit SourceImage(const Engine& e)
        : pixels(e.scratchA), rowOffset(e.rowOffset.data()), width(e.width), height(e.height) {}
    const uint32_t* Row(int32_t y) const { return reinterpret_cast<const uint32_t*>(pixels + rowOffset[y]); }
    const uint8_t* pixels;
    const int32_t* rowOffset;
    int32_t width;
    int32_t height;
};

// Floors and fractions of four near coordinates, as SplitNear gives them,
// and which of the four are near.
struct FourSplits {
    simde__m128i whole;
    simde__m128i fraction;
    simde__m128i near;
};

inline FourSplits SplitFour(simde__m128 c) {
    const simde__m128 magnitude = simde_mm_andnot_ps(simde_mm_set1_ps(-0.0f), c);
    const simde__m128 scaled = simde_mm_mul_ps(c, simde_mm_set1_ps(256.0f));
    simde__m128i floor = simde_mm_cvttps_epi32(scaled);
    floor = simde_mm_add_epi32(floor, simde_mm_castps_si128(simde_mm_cmpgt_ps(simde_mm_cvtepi32_ps(floor), scaled)));
    return {simde_mm_srai_epi32(floor, 8), simde_mm_and_si128(floor, simde_mm_set1_epi32(255)),
            simde_mm_castps_si128(simde_mm_cmplt_ps(magnitude, simde_mm_set1_ps(0x1p23f)))};
}

// Lanes whose floor lies in 0 .. last - 1, so that it and the next are inside.
inline simde__m128i BelowLast(simde__m128i whole, int32_t last) {
    return simde_mm_and_si128(simde_mm_cmpgt_epi32(whole, simde_mm_set1_epi32(-1)),
                              simde_mm_cmplt_epi32(whole, simde_mm_set1_epi32(last)));
}

// Lanes whose position is near and whose four neighbours lie inside the image.
inline simde__m128i InsideLanes(const SourceImage& source, const FourSplits& x, const FourSplits& y) {
    return simde_mm_and_si128(
        simde_mm_and_si128(x.near, y.near),
        simde_mm_and_si128(BelowLast(x.whole, source.width - 1), BelowLast(y.whole, source.height - 1)));
}

// Four samples whose neighbours all lie inside, lane by lane.
struct FourInside {
    FourInside(const FourSplits& x, const FourSplits& y) {
        simde_mm_store_si128(reinterpret_cast<simde__m128i*>(columns), x.whole);
        simde_mm_store_si128(reinterpret_cast<simde__m128i*>(rows), y.whole);
        simde_mm_store_si128(reinterpret_cast<simde__m128i*>(fx), x.fraction);
        simde_mm_store_si128(reinterpret_cast<simde__m128i*>(fy), y.fraction);
    }
    // Rows follow each other without gaps: the next row is one width on.
    Neighbours At(const SourceImage& source, int k) const {
        const uint32_t* top = source.Row(rows[k]) + columns[k];
        const uint32_t* bottom = top + source.width;
        return {top[0], top[1], bottom[0], bottom[1], static_cast<uint32_t>(fx[k]), static_cast<uint32_t>(fy[k])};
    }
    alignas(16) int32_t columns[4];
    alignas(16) int32_t rows[4];
    alignas(16) int32_t fx[4];
    alignas(16) int32_t fy[4];
};

// Coordinates under 2^23 in magnitude; beyond, single-precision values are
// whole numbers.
inline bool IsNear(float c) { return c > -0x1p23f && c < 0x1p23f; }

// Floor and fraction in 1/256 of a coordinate.
struct Split {
    int32_t whole;
    uint32_t fraction;
};

// A near coordinate's floor and its fraction (c - floor c) * 256, truncated:
// both are in floor(256 c), which is exact and fits in 32 bits.
inline Split SplitNear(float c) {
    const float scaled = c * 256.0f;
    int32_t floor = static_cast<int32_t>(scaled);
    if (scaled < static_cast<float>(floor)) --floor;
    return {floor >> 8, static_cast<uint32_t>(floor) & 255u};
}

// Floor and fraction of any coordinate under 2^30 in magnitude; false beyond,
// where no image reaches.
bool SplitAnywhere(float c, Split& split);

// The two source rows a sample row blends, and the weight of the lower one.
struct SourceRows {
    const uint32_t* top;     // null: outside the image, black
    const uint32_t* bottom;  // null: outside the image, black
    uint32_t fy;
};

SourceRows RowsOrBlack(const SourceImage& source, float v);
// Any sample on rows from RowsOrBlack, neighbours outside the image black.
uint32_t SampleRowOrBlackAnywhere(const SourceImage& source, const SourceRows& rows, float u);

// Scratch buffer A at (u, v), neighbours outside the image black. Positions
// whose four neighbours are all inside take the short way.
inline uint32_t SampleOrBlack(const SourceImage& source, float u, float v) {
    if (IsNear(u) && IsNear(v)) {
        const Split x = SplitNear(u);
        const Split y = SplitNear(v);
        if (static_cast<uint32_t>(x.whole) < static_cast<uint32_t>(source.width - 1) &&
            static_cast<uint32_t>(y.whole) < static_cast<uint32_t>(source.height - 1)) {
            const uint32_t* top = source.Row(y.whole) + x.whole;
            const uint32_t* bottom = source.Row(y.whole + 1) + x.whole;
            return BlendNeighbours(top[0], top[1], bottom[0], bottom[1], x.fraction, y.fraction);
        }
    }
    return SampleRowOrBlackAnywhere(source, RowsOrBlack(source, v), u);
}

// A coordinate that is not near, reduced into 0 .. size - 1; it has no fraction.
Split SplitTiledFar(float c, int32_t size);

// A tiled coordinate: floor reduced into 0 .. size - 1, and its fraction.
inline Split SplitTiled(float c, int32_t size) {
    if (!IsNear(c)) return SplitTiledFar(c, size);
    Split s = SplitNear(c);
    if (static_cast<uint32_t>(s.whole) >= static_cast<uint32_t>(size)) {
        s.whole %= size;
        if (s.whole < 0) s.whole += size;
    }
    return s;
}

inline SourceRows RowsTiled(const SourceImage& source, float v) {
    const Split y = SplitTiled(v, source.height);
    const int32_t below = y.whole + 1 < source.height ? y.whole + 1 : 0;
    return {source.Row(y.whole), source.Row(below), y.fraction};
}

// Scratch buffer A at (u, v) for rows from RowsTiled (v), the image repeated
// in both directions.
inline uint32_t SampleRowTiled(const SourceImage& source, const SourceRows& rows, float u) {
    const Split x = SplitTiled(u, source.width);
    const int32_t right = x.whole + 1 < source.width ? x.whole + 1 : 0;
    return BlendNeighbours(rows.top[x.whole], rows.top[right], rows.bottom[x.whole], rows.bottom[right], x.fraction,
                           rows.fy);
}

inline uint32_t SampleTiled(const SourceImage& source, float u, float v) {
    return SampleRowTiled(source, RowsTiled(source, v), u);
}

// The samplers with their result in bytes 0 - 2 of the canvas pixel `out`.
inline void BilinearTiled(const SourceImage& source, float u, float v, uint32_t* out) {
    StoreColour(out, SampleTiled(source, u, v));
}
inline void BilinearOrBlack(const SourceImage& source, float u, float v, uint32_t* out) {
    StoreColour(out, SampleOrBlack(source, u, v));
}

}  // namespace vyx
