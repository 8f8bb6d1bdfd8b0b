// Swirl and bulge cells: the image cut into a grid of cells, each distorted
// inside the ellipse inscribed in it. Every pixel is resampled from an
// undistorted copy of the canvas in scratch A.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../effects.h"

namespace vyx {
namespace {

enum CellWords {
    kStrength = 3,
    kColumns = 4,
    kRows = 5,
    kSeed = 6,
    kFixedStrength = 7,
};

constexpr double kSwirlUnit = 0.02617993877991494;  // 1.5 degrees in radians
constexpr float kBulgeUnit = 0.0027777778f;         // 1/360

// Scratch A as the sampler reads it.
struct Source {
    const uint8_t* pixels;
    const int32_t* rowOffset;
    int32_t width;
    int32_t height;
};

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
void BilinearSampleTo(const Source& s, float X, float Y, uint8_t* target) {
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
    const uint8_t* p00 = row0 + x0 * 4;
    const uint8_t* p10 = row0 + x1 * 4;
    const uint8_t* p01 = row1 + x0 * 4;
    const uint8_t* p11 = row1 + x1 * 4;
    for (int c = 0; c < 3; ++c) {
        const int32_t upper = (p00[c] * (256 - fx) + p10[c] * fx) * (256 - fy) / 256;
        const int32_t lower = (p01[c] * (256 - fx) + p11[c] * fx) * fy / 256;
        target[c] = static_cast<uint8_t>((upper + lower) / 256);
    }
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
int64_t RandomStrengthSteps(Engine& e, const int32_t* words, bool& flipped) {
    const int32_t d = RandomBelow(e, 90);
    const int32_t r = RandomBelow(e, 120);
    flipped = d > 45;
    return int64_t{r} + words[kStrength] - 60;
}

// Largest turn, at the cell's centre, in radians.
float SwirlAngle(Engine& e, const int32_t* words) {
    if (words[kFixedStrength] != 0) return static_cast<float>(-static_cast<double>(words[kStrength]) * kSwirlUnit);
    bool flipped = false;
    const int64_t steps = RandomStrengthSteps(e, words, flipped);
    return static_cast<float>(static_cast<double>(flipped ? -steps : steps) * kSwirlUnit);
}

float BulgeExponent(Engine& e, const int32_t* words) {
    if (words[kFixedStrength] != 0) return static_cast<float>(words[kStrength] * static_cast<double>(kBulgeUnit));
    bool flipped = false;
    const int64_t steps = RandomStrengthSteps(e, words, flipped);
    const double unit = flipped ? -static_cast<double>(kBulgeUnit) : static_cast<double>(kBulgeUnit);
    return static_cast<float>(static_cast<double>(steps) * unit);
}

// Turns rows [ys, ye) of the cell about its centre, by the full angle there
// and not at all at the rim.
void SwirlCell(Engine& e, const Source& source, const Cell& c, float angle, int32_t ys, int32_t ye) {
    for (int32_t y = ys; y < ye; ++y) {
        uint8_t* row = e.canvas + e.rowOffset[y];
        const double v = (y - static_cast<double>(c.cy)) * c.sy;
        const double vv = v * v;
        for (int32_t x = c.xs; x < c.xe; ++x) {
            const double u = (x - static_cast<double>(c.cx)) * c.sx;
            const double d2 = u * u + vv;
            if (!(d2 < c.r2)) continue;
            const double rho = std::sqrt(d2) / c.r;
            const double theta = (1 - rho) * (1 - rho) * angle;
            const double s = static_cast<float>(std::sin(theta));
            const double co = std::cos(theta);
            const float X = static_cast<float>((co * u - s * v) / c.sx + c.cx);
            const float Y = static_cast<float>((co * v + s * u) / c.sy + c.cy);
            BilinearSampleTo(source, X, Y, row + x * 4);
        }
    }
}

// Moves every pixel of the ellipse, in rows [ys, ye), radially: it samples m
// times its offset.
void BulgeCell(Engine& e, const Source& source, const Cell& c, float exponent, int32_t ys, int32_t ye) {
    for (int32_t y = ys; y < ye; ++y) {
        uint8_t* row = e.canvas + e.rowOffset[y];
        const float v = static_cast<float>((y - static_cast<double>(c.cy)) * c.sy);
        const double vv = static_cast<double>(v) * v;
        for (int32_t x = c.xs; x < c.xe; ++x) {
            const float u = static_cast<float>((x - static_cast<double>(c.cx)) * c.sx);
            const float q = static_cast<float>(static_cast<double>(u) * u + vv);
            if (!(q < c.r2)) continue;
            const double m = std::pow(std::sin(std::sqrt(static_cast<double>(q)) * 1.57 / c.r), exponent);
            const float X = static_cast<float>(m * u / c.sx + c.cx);
            const float Y = static_cast<float>(m * v / c.sy + c.cy);
            BilinearSampleTo(source, X, Y, row + x * 4);
        }
    }
}

using StrengthRule = float (*)(Engine&, const int32_t*);
using CellDistortion = void (*)(Engine&, const Source&, const Cell&, float, int32_t, int32_t);

void DistortCells(Engine& e, int32_t* words, StrengthRule strength, CellDistortion distort) {
    ClampUnsignedAbove(words[kColumns], e.width / 16);
    ClampUnsignedAbove(words[kRows], e.height / 16);
    // No cells (also an image under 16 pixels across): nothing to distort.
    if (words[kColumns] == 0 || words[kRows] == 0) return;
    std::memcpy(e.scratchA, e.canvas, e.imageBytes);
    const Source source{e.scratchA, e.rowOffset.data(), e.width, e.height};
    const int32_t cw = e.width / words[kColumns];
    const int32_t ch = e.height / words[kRows];
    SeedRandom(e, words[kSeed]);
    for (int32_t yb = 0; yb < e.height; yb += ch) {
        for (int32_t xb = 0; xb < e.width; xb += cw) {
            // Empty cells take their draws too.
            const float s = strength(e, words);
            const Cell cell = CellAt(e, xb, yb, cw, ch);
            if (IsEmpty(cell)) continue;
            // Cells do not overlap and read only the copy: their rows split freely.
            ParallelRows(e, cell.ye - cell.ys, cell.xe - cell.xs, [&](int32_t begin, int32_t end) {
                distort(e, source, cell, s, cell.ys + begin, cell.ys + end);
            });
        }
    }
}

}  // namespace

void SwirlCells(Engine& e, int32_t* words) { DistortCells(e, words, SwirlAngle, SwirlCell); }

void BulgeCells(Engine& e, int32_t* words) { DistortCells(e, words, BulgeExponent, BulgeCell); }

}  // namespace vyx
