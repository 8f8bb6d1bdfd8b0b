// Samplers of scratch buffer A shared by the resampling transforms and the
// kaleidoscope, and the kaleidoscope's triangle filler.
#pragma once
#include <cmath>
#include <cstdint>

#include "../../engine/engine.h"

namespace vyx {

// Positions at least this far out are whole numbers in single precision and
// lie outside every image, whose sides are far shorter.
constexpr double kFarCoordinate = 1073741824.0;  // 2^30

// Bilinear blend of four neighbours with weights in 1/256: each row's blend
// is truncated before the two rows are summed. Bytes 0 - 2; byte 3 is 0.
inline uint32_t BlendNeighbours(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    if ((fx | fy) == 0) return p00 & 0xFFFFFFu;
    uint32_t result = 0;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        const uint32_t c00 = (p00 >> shift) & 255u;
        const uint32_t c10 = (p10 >> shift) & 255u;
        const uint32_t c01 = (p01 >> shift) & 255u;
        const uint32_t c11 = (p11 >> shift) & 255u;
        const uint32_t top = (c00 * (256 - fx) + c10 * fx) * (256 - fy) / 256;
        const uint32_t bottom = (c01 * (256 - fx) + c11 * fx) * fy / 256;
        result |= ((top + bottom) / 256) << shift;
    }
    return result;
}

// Bytes 0 - 2 of `colour` into a pixel, keeping its fourth byte.
inline void StoreColour(uint32_t* out, uint32_t colour) { *out = (*out & 0xFF000000u) | colour; }

// Whole part (floor) and fraction in 1/256 of a sample coordinate whose
// floor fits comfortably in 32 bits.
struct Split {
    int32_t whole;
    uint32_t fraction;
};
inline Split SplitNear(float c) {
    const double whole = std::floor(static_cast<double>(c));
    return {static_cast<int32_t>(whole), static_cast<uint32_t>((c - whole) * 256)};
}
inline bool IsNear(float c) { return c > -kFarCoordinate && c < kFarCoordinate; }

// Scratch buffer A at (u, v), neighbours outside the image black.
inline uint32_t SampleOrBlack(const Engine& e, float u, float v) {
    if (!IsNear(u) || !IsNear(v)) return 0;
    const Split x = SplitNear(u);
    const Split y = SplitNear(v);
    if (x.whole >= 0 && x.whole < e.width - 1 && y.whole >= 0 && y.whole < e.height - 1) {
        const uint32_t* top = e.pixelRow(e.scratchA, y.whole) + x.whole;
        const uint32_t* bottom = e.pixelRow(e.scratchA, y.whole + 1) + x.whole;
        return BlendNeighbours(top[0], top[1], bottom[0], bottom[1], x.fraction, y.fraction);
    }
    const auto at = [&](int32_t c, int32_t r) -> uint32_t {
        if (c < 0 || c >= e.width || r < 0 || r >= e.height) return 0;
        return e.pixelRow(e.scratchA, r)[c];
    };
    return BlendNeighbours(at(x.whole, y.whole), at(x.whole + 1, y.whole), at(x.whole, y.whole + 1),
                           at(x.whole + 1, y.whole + 1), x.fraction, y.fraction);
}

// A tiled coordinate: floor reduced into 0 .. size - 1, and its fraction.
// Coordinates that are not finite have no defined sample; they read 0.
inline Split SplitTiled(float c, int32_t size) {
    if (IsNear(c)) {
        Split s = SplitNear(c);
        s.whole %= size;
        if (s.whole < 0) s.whole += size;
        return s;
    }
    if (!std::isfinite(c)) return {0, 0};
    double m = std::fmod(static_cast<double>(c), static_cast<double>(size));
    if (m < 0) m += size;
    return {static_cast<int32_t>(m), 0};
}

// Scratch buffer A at (u, v) with the image repeated in both directions.
inline uint32_t SampleTiled(const Engine& e, float u, float v) {
    const Split x = SplitTiled(u, e.width);
    const Split y = SplitTiled(v, e.height);
    const int32_t x1 = x.whole + 1 < e.width ? x.whole + 1 : 0;
    const int32_t y1 = y.whole + 1 < e.height ? y.whole + 1 : 0;
    const uint32_t* top = e.pixelRow(e.scratchA, y.whole);
    const uint32_t* bottom = e.pixelRow(e.scratchA, y1);
    return BlendNeighbours(top[x.whole], top[x1], bottom[x.whole], bottom[x1], x.fraction, y.fraction);
}

// The samplers as the effects call them: the colour goes into bytes 0 - 2 of
// the canvas pixel `out`.
inline void BilinearTiled(const Engine& e, float u, float v, uint32_t* out) { StoreColour(out, SampleTiled(e, u, v)); }
inline void BilinearOrBlack(const Engine& e, float u, float v, uint32_t* out) {
    StoreColour(out, SampleOrBlack(e, u, v));
}

// A triangle corner: canvas position (x, y) and scratch A position (u, v).
struct TriangleVertex {
    float x, y, u, v;
};

// Fills the triangle's canvas pixels (top-left rule) with scratch buffer A
// sampled tiled at the linearly interpolated source position. Positions up to
// one canvas size outside wrap in; pixels still outside are not written.
// Triangles whose corners lie on one line are not drawn. Defined with the
// kaleidoscope.
void RasterizeTriangle(Engine& e, const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c);

}  // namespace vyx
