// Swirl and bulge cells: the image cut into a grid of cells, each distorted
// inside the ellipse inscribed in it. Every pixel is resampled from an
// undistorted copy of the canvas in scratch A.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "cells_kinds.h"
#include "../sampling.h"

namespace vyx {
namespace {

constexpr const KindDeclaration* kCellKinds[] = {&kinds::kSwirlCells, &kinds::kBulgeCells};
enum CellWords {
    kStrength = WordIndex(kCellKinds, "strength"),
    kColumns = WordIndex(kCellKinds, "columns"),
    kRows = WordIndex(kCellKinds, "rows"),
    kSeed = WordIndex(kCellKinds, "seed"),
    kFixedStrength = WordIndex(kCellKinds, "fixed-strength"),
};

constexpr double kSwirlUnit = 0.02617993877991494;  // 1.5 degrees in radians
constexpr float kBulgeUnit = 0.0027777778f;         // 1/360
// Work of one pixel: a root and trigonometry shared by four mirrored
// pixels, or a power and a sine, and a bilinear sample.
constexpr int64_t kWorkPerSwirlPixel = 8;
constexpr int64_t kWorkPerBulgePixel = 16;
// Columns a band of rows distorts at a time.
constexpr int32_t kDistortBlockColumns = 64;

// The column (or row) of a whole-numbered position, wrapped into 0 .. size - 1
// from either side; far-flung positions reduce exactly in double.
int32_t WrapIndex(double whole, int32_t size) {
    if (whole >= 0 && whole < size) return static_cast<int32_t>(whole);
    double m = std::fmod(whole, size);
    if (m < 0) m += size;
    return static_cast<int32_t>(m);
}

// Blends the four pixels around (X, Y) with 8-bit weights into bytes 0-2 of
// `target`. A position that is not a finite number leaves the target as it is.
void BilinearSampleTo(const SourceImage& s, float X, float Y, uint8_t* target) {
    if (!std::isfinite(X) || !std::isfinite(Y)) return;
    const double left = std::floor(static_cast<double>(X));
    const double top = std::floor(static_cast<double>(Y));
    const int32_t fx = static_cast<int32_t>((X - left) * 256);
    const int32_t fy = static_cast<int32_t>((Y - top) * 256);
    const int32_t x0 = WrapIndex(left, s.width);
    const int32_t y0 = WrapIndex(top, s.height);
    const int32_t x1 = x0 + 1 == s.width ? 0 : x0 + 1;
    const int32_t y1 = y0 + 1 == s.height ? 0 : y0 + 1;
    const uint8_t* row0 = s.pixels + s.rowOffset[y0];
    const uint8_t* row1 = s.pixels + s.rowOffset[y1];
    const auto pixel = [](const uint8_t* row, int32_t x) {
        uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        return p;
    };
    // Per channel ((p00 (256 - fx) + p10 fx) (256 - fy) / 256 + (p01 (256 - fx) + p11 fx) fy / 256) / 256.
    const uint32_t colour = BlendNeighbours(pixel(row0, x0), pixel(row0, x1), pixel(row1, x0), pixel(row1, x1),
                                            static_cast<uint32_t>(fx), static_cast<uint32_t>(fy));
    std::memcpy(target, &colour, 3);
}

// One cell's active rectangle [xs, xe) x [ys, ye) and its ellipse; scaling
// offsets by (sx, sy) turns the ellipse into a circle of radius r.
struct Cell {
    int32_t xs, xe, ys, ye;
    float cx, cy, sx, sy, r, r2;
};

bool IsEmpty(const Cell& c) { return c.xs >= c.xe || c.ys >= c.ye; }

// Each cell leaves its first four columns and rows, and the image's last four, alone.
Cell CellAt(const Engine& e, int32_t xb, int32_t yb, int32_t cw, int32_t ch) {
    Cell c{};
    c.xs = xb + 4;
    c.xe = std::min(xb + cw, e.width - 4);
    c.ys = yb + 4;
    c.ye = std::min(yb + ch, e.height - 4);
    if (IsEmpty(c)) return c;
    c.cx = static_cast<float>((c.xe + c.xs - 1) * 0.5);
    c.cy = static_cast<float>((c.ye + c.ys - 1) * 0.5);
    const float rx = static_cast<float>((c.xe - c.xs) * 0.5);
    const float ry = static_cast<float>((c.ye - c.ys) * 0.5);
    c.sx = rx < ry ? static_cast<float>(static_cast<double>(ry) / rx) : 1.0f;
    c.sy = rx > ry ? static_cast<float>(static_cast<double>(rx) / ry) : 1.0f;
    c.r = std::max(rx, ry);
    c.r2 = static_cast<float>(static_cast<double>(c.r) * c.r);
    return c;
}

// A random strength: d picks the sign, r the amount around word 3. Sums are
// exact, so extreme words cannot wrap around.
int64_t RandomStrengthSteps(Engine& e, std::span<const int32_t> words, bool& flipped) {
    const int32_t d = RandomBelow(e, 90);
    const int32_t r = RandomBelow(e, 120);
    flipped = d > 45;
    return int64_t{r} + words[kStrength] - 60;
}

// Largest turn, at the cell's centre, in radians.
float SwirlAngle(Engine& e, std::span<const int32_t> words) {
    if (words[kFixedStrength] != 0) return static_cast<float>(-static_cast<double>(words[kStrength]) * kSwirlUnit);
    bool flipped = false;
    const int64_t steps = RandomStrengthSteps(e, words, flipped);
    return static_cast<float>(static_cast<double>(flipped ? -steps : steps) * kSwirlUnit);
}

float BulgeExponent(Engine& e, std::span<const int32_t> words) {
    if (words[kFixedStrength] != 0) return static_cast<float>(words[kStrength] * static_cast<double>(kBulgeUnit));
    bool flipped = false;
    const int64_t steps = RandomStrengthSteps(e, words, flipped);
    const double unit = flipped ? -static_cast<double>(kBulgeUnit) : static_cast<double>(kBulgeUnit);
    return static_cast<float>(static_cast<double>(steps) * unit);
}

// d / s; a division by 1, the scale of the ellipse's longer axis, changes
// nothing and is skipped.
double Unscale(double d, float s) { return s == 1.0f ? d : d / s; }

// The swirl turns each pixel about the centre, by the full angle there and
// not at all at the rim.
struct SwirlWarp {
    const Cell& c;
    float angle;

    struct Factor {
        double s, co;
    };
    double OffsetX(int32_t x) const { return (x - static_cast<double>(c.cx)) * c.sx; }
    double OffsetY(int32_t y) const { return (y - static_cast<double>(c.cy)) * c.sy; }
    // False outside the ellipse.
    bool Inside(double u, double v, Factor& t) const {
        const double d2 = u * u + v * v;
        if (!(d2 < c.r2)) return false;
        const double rho = std::sqrt(d2) / c.r;
        const double theta = (1 - rho) * (1 - rho) * angle;
        t.s = static_cast<float>(std::sin(theta));
        t.co = std::cos(theta);
        return true;
    }
    void Position(const Factor& t, double u, double v, float& X, float& Y) const {
        X = static_cast<float>(Unscale(t.co * u - t.s * v, c.sx) + c.cx);
        Y = static_cast<float>(Unscale(t.co * v + t.s * u, c.sy) + c.cy);
    }
};

// The bulge moves each pixel radially: it samples m times its offset.
struct BulgeWarp {
    const Cell& c;
    float exponent;

    using Factor = double;
    float OffsetX(int32_t x) const { return static_cast<float>((x - static_cast<double>(c.cx)) * c.sx); }
    float OffsetY(int32_t y) const { return static_cast<float>((y - static_cast<double>(c.cy)) * c.sy); }
    bool Inside(float u, float v, Factor& m) const {
        const float q = static_cast<float>(static_cast<double>(u) * u + static_cast<double>(v) * v);
        if (!(q < c.r2)) return false;
        m = std::pow(std::sin(std::sqrt(static_cast<double>(q)) * 1.57 / c.r), exponent);
        return true;
    }
    void Position(Factor m, float u, float v, float& X, float& Y) const {
        X = static_cast<float>(Unscale(m * u, c.sx) + c.cx);
        Y = static_cast<float>(Unscale(m * v, c.sy) + c.cy);
    }
};

// Both warps see a pixel's offset only through its square, so a pixel and
// its mirror images across the cell's middle column and row share the costly
// part (square root and trigonometry). The mirrors sit at exactly negated
// offsets when the centre is held exactly, as on any image less than 2^24
// pixels across.
struct CellHalves {
    bool columns, rows;
    int32_t xEnd;      // end of the left half's columns, the middle one included
    int32_t rowCount;  // rows of the upper half, the middle one included
};

CellHalves HalvesOf(const Cell& c) {
    CellHalves h{};
    h.columns = 2 * static_cast<double>(c.cx) == static_cast<double>(int64_t{c.xs} + c.xe - 1);
    h.rows = 2 * static_cast<double>(c.cy) == static_cast<double>(int64_t{c.ys} + c.ye - 1);
    h.xEnd = h.columns ? c.xs + (c.xe - c.xs + 1) / 2 : c.xe;
    h.rowCount = h.rows ? (c.ye - c.ys + 1) / 2 : c.ye - c.ys;
    return h;
}

// A distorted pixel: where it samples the copy, and where it goes.
struct Sample {
    float X, Y;
    uint8_t* target;
};

// Room for a block's row part: each column and its three mirror images.
using Samples = std::array<Sample, 4 * kDistortBlockColumns>;

template <typename Warp, typename Offset>
void AddSample(const Warp& warp, const typename Warp::Factor& f, Offset u, Offset v, uint8_t* target, Samples& out,
               size_t& n) {
    Sample& s = out[n++];
    warp.Position(f, u, v, s.X, s.Y);
    s.target = target;
}

// The samples four at a time: when all four positions and their right and
// lower neighbours lie inside the copy, no wrapping is needed, and the
// floors and fractions (those of BilinearSampleTo) are found side by side.
void SampleAll(const SourceImage& source, const Samples& samples, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Sample* s = &samples[i];
        const FourSplits x = SplitFour(simde_mm_setr_ps(s[0].X, s[1].X, s[2].X, s[3].X));
        const FourSplits y = SplitFour(simde_mm_setr_ps(s[0].Y, s[1].Y, s[2].Y, s[3].Y));
        if (simde_mm_movemask_ps(simde_mm_castsi128_ps(InsideLanes(source, x, y))) != 15) {
            for (int k = 0; k < 4; ++k) BilinearSampleTo(source, s[k].X, s[k].Y, s[k].target);
            continue;
        }
        const FourInside four(x, y);
        for (int k = 0; k < 4; k += 2) {
            const uint64_t pair = BlendPair(four.At(source, k), four.At(source, k + 1));
            const auto first = static_cast<uint32_t>(pair);
            const auto second = static_cast<uint32_t>(pair >> 32);
            std::memcpy(s[k].target, &first, 3);
            std::memcpy(s[k + 1].target, &second, 3);
        }
    }
    for (; i < n; ++i) BilinearSampleTo(source, samples[i].X, samples[i].Y, samples[i].target);
}

// Distorts columns [xBegin, xEnd) of row y of the cell (of its left half
// when the columns mirror), and their mirror pixels. The positions are all
// found first and the copy sampled after, so that the sampler's loads, free
// of the long arithmetic before them, overlap one another.
template <typename Warp>
void DistortRowPart(Engine& e, const SourceImage& source, const Cell& c, const CellHalves& h, const Warp& warp, int32_t y,
                    int32_t xBegin, int32_t xEnd) {
    const int32_t ym = h.rows ? c.ys + c.ye - 1 - y : y;
    uint8_t* row = e.canvas + e.rowOffset[y];
    uint8_t* rowm = e.canvas + e.rowOffset[ym];
    const auto v = warp.OffsetY(y);
    const auto vm = warp.OffsetY(ym);
    Samples samples;
    size_t n = 0;
    for (int32_t x = xBegin; x < xEnd; ++x) {
        const auto u = warp.OffsetX(x);
        typename Warp::Factor f;
        if (!warp.Inside(u, v, f)) continue;
        AddSample(warp, f, u, v, row + x * 4, samples, n);
        const int32_t xm = h.columns ? c.xs + c.xe - 1 - x : x;
        const auto um = warp.OffsetX(xm);
        if (xm != x) AddSample(warp, f, um, v, row + xm * 4, samples, n);
        if (ym == y) continue;
        AddSample(warp, f, u, vm, rowm + x * 4, samples, n);
        if (xm != x) AddSample(warp, f, um, vm, rowm + xm * 4, samples, n);
    }
    SampleAll(source, samples, n);
}

// Distorts rows ys + [first, last) of the cell (of its upper half when the
// rows mirror) and their mirror rows.
template <typename Warp>
void DistortRows(Engine& e, const SourceImage& source, const Cell& c, const CellHalves& h, const Warp& warp, int32_t first,
                 int32_t last) {
    // Blocks of columns down the band keep the source pixels they read, which
    // lie along curves, in cache from one row to the next.
    for (int32_t xb = c.xs; xb < h.xEnd; xb += kDistortBlockColumns) {
        const int32_t xbEnd = std::min(xb + kDistortBlockColumns, h.xEnd);
        for (int32_t y = c.ys + first; y < c.ys + last; ++y) {
            DistortRowPart(e, source, c, h, warp, y, xb, xbEnd);
        }
    }
}

template <typename Warp>
void DistortCell(Engine& e, const SourceImage& source, const Cell& c, const Warp& warp) {
    const CellHalves h = HalvesOf(c);
    // Cells do not overlap and read only the copy: their rows split freely.
    ParallelRows(e, h.rowCount, c.xe - c.xs, [&](int32_t first, int32_t last) {
        DistortRows(e, source, c, h, warp, first, last);
    });
}

void SwirlCell(Engine& e, const SourceImage& source, const Cell& c, float angle) {
    DistortCell(e, source, c, SwirlWarp{c, angle});
}

void BulgeCell(Engine& e, const SourceImage& source, const Cell& c, float exponent) {
    DistortCell(e, source, c, BulgeWarp{c, exponent});
}

using StrengthRule = float (*)(Engine&, std::span<const int32_t>);
using CellDistortion = void (*)(Engine&, const SourceImage&, const Cell&, float);

// `workPerPixel` is a distorted pixel's share of the work, the copy's included.
void DistortCells(Engine& e, std::span<int32_t> words, StrengthRule strength, CellDistortion distort,
                  int64_t workPerPixel) {
    ClampDeclared(e, words, kColumns);
    ClampDeclared(e, words, kRows);
    // No cells (also an image under 16 pixels across): nothing to distort.
    if (words[kColumns] == 0 || words[kRows] == 0 || !PayWork(e, PassWork(e, workPerPixel))) return;
    CopyCanvasToScratchA(e);
    const SourceImage source(e);
    const int32_t cw = e.width / words[kColumns];
    const int32_t ch = e.height / words[kRows];
    SeedRandom(e, words[kSeed]);
    for (int32_t yb = 0; yb < e.height; yb += ch) {
        for (int32_t xb = 0; xb < e.width; xb += cw) {
            // Empty cells take their draws too.
            const float s = strength(e, words);
            const Cell cell = CellAt(e, xb, yb, cw, ch);
            if (IsEmpty(cell)) continue;
            distort(e, source, cell, s);
        }
    }
}

}  // namespace

void SwirlCells(Engine& e, Step& step) { DistortCells(e, step.words, SwirlAngle, SwirlCell, kWorkPerSwirlPixel); }

void BulgeCells(Engine& e, Step& step) { DistortCells(e, step.words, BulgeExponent, BulgeCell, kWorkPerBulgePixel); }

}  // namespace vyx
