// Noise octaves: seven interpolated random colour lattices, each with cells
// half the size and half the weight of the one before, summed in scratch A
// and blended onto the canvas.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "noise_octaves_kinds.h"
#include "brush.h"

namespace vyx {
namespace {

enum NoiseWords {
    kSeed = WordIndex(kinds::kNoiseOctaves, "seed"),
    kRedLevel = WordIndex(kinds::kNoiseOctaves, "red"),
    kGreenLevel = WordIndex(kinds::kNoiseOctaves, "green"),
    kBlueLevel = WordIndex(kinds::kNoiseOctaves, "blue"),
    kOpacity = WordIndex(kinds::kNoiseOctaves, "opacity"),
    kColourMode = WordIndex(kinds::kNoiseOctaves, "colour-mode"),
    kInterpolation = WordIndex(kinds::kNoiseOctaves, "interpolation"),
};

enum Interpolation : int32_t { kLinear = 0, kBicubic = 2 };

constexpr int kOctaves = 7;
constexpr int32_t kMinCell = 2;
// Every octave draws this many nodes each way whatever the image size, so the
// draw sequence of a seed does not depend on the size.
constexpr int32_t kDrawnNodes = 130;
// Work of one octave's sum at one pixel.
constexpr int64_t kWorkPerEasedPixel = 4;
constexpr int64_t kWorkPerBicubicPixel = 9;

using Colour = std::array<uint8_t, 3>;  // blue, green, red

// Sums and differences wrap as 32-bit arithmetic does when a hostile level
// overflows them.
int32_t Plus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Minus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
uint8_t NodeByte(int32_t v) { return static_cast<uint8_t>(std::max(0, v)); }

Colour DrawNodeColour(Engine& e, std::span<const int32_t> words) {
    const int32_t blue = words[kBlueLevel];
    const int32_t green = words[kGreenLevel];
    const int32_t red = words[kRedLevel];
    if (words[kColourMode] == 0) {
        const auto channel = [&e](int32_t level) { return NodeByte(Minus(Plus(RandomBelow(e, 255), level), 255)); };
        const uint8_t b = channel(blue);
        const uint8_t g = channel(green);
        return {b, g, channel(red)};
    }
    const int32_t t = RandomBelow(e, 255);
    return {NodeByte(Minus(blue, t)), NodeByte(Minus(green, t)), NodeByte(Minus(red, t))};
}

// The nodes an octave may read: bicubic reads reach one node past the far
// column and row, which the tileable copies fill.
class Lattice {
public:
    Lattice(int32_t gw, int32_t gh)
        : columns_(gw + 2), rows_(gh + 2), nodes_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_)) {}

    int32_t columns() const { return columns_; }
    int32_t rows() const { return rows_; }
    Colour& operator()(int32_t a, int32_t b) { return nodes_[static_cast<size_t>(b) * columns_ + a]; }
    const Colour& operator()(int32_t a, int32_t b) const { return nodes_[static_cast<size_t>(b) * columns_ + a]; }

private:
    int32_t columns_, rows_;
    std::vector<Colour> nodes_;
};

// Cell geometry of one octave.
struct Octave {
    int32_t cw, ch;  // cell size
    int32_t gw, gh;  // cells across and down
    int32_t weight;
    bool wraps;  // the record is tileable: the far column and row repeat the first
};

// The far column and row repeat the first ones, so the noise tiles.
void WrapLattice(const Octave& o, Lattice& n) {
    for (int32_t b = 0; b < n.rows(); ++b) n(o.gw, b) = n(0, b);
    for (int32_t a = 0; a <= o.gw; ++a) n(a, o.gh) = n(a, 0);
}

// Every octave draws its 130 x 130 nodes row by row, kept or not. Where the
// cells need more, the lattice grows to gw + 2 by gh + 2 and repeats the drawn
// block beyond it, without drawing: the generator ends every octave at the
// same place whatever the image size, and every image whose lattices fit is
// unchanged.
void FillLattice(Engine& e, std::span<const int32_t> words, const Octave& o, Lattice& n) {
    for (int32_t b = 0; b < kDrawnNodes; ++b) {
        for (int32_t a = 0; a < kDrawnNodes; ++a) {
            const Colour c = DrawNodeColour(e, words);
            if (a < n.columns() && b < n.rows()) n(a, b) = c;
        }
    }
    // The repeats copy the drawn block as it stands after its own wrap.
    if (o.wraps) WrapLattice(o, n);
    for (int32_t b = 0; b < n.rows(); ++b) {
        for (int32_t a = b < kDrawnNodes ? kDrawnNodes : 0; a < n.columns(); ++a) {
            n(a, b) = n(a % kDrawnNodes, b % kDrawnNodes);
        }
    }
    if (o.wraps) WrapLattice(o, n);
}

// The last cell of a row (or column) absorbs what is left when the cell
// size does not divide the image.
int32_t CellExtent(int32_t index, int32_t cell, int32_t size) {
    if (size % cell != 0 && (int64_t{index} + 2) * cell >= size) return size - index * cell;
    return cell;
}

// Adds one contribution, weighted by w / 256, to a byte. w / 256 is a power
// of two, so scaling by it once is exact and equals scaling by w then 1/256.
uint8_t Accumulate(uint8_t old, double contribution, double scale) {
    return static_cast<uint8_t>(static_cast<int32_t>(old + contribution * scale));
}

double Ease(int32_t i, int32_t n, int32_t mode) {
    if (mode == kLinear) return static_cast<double>(i) / n;
    return (1 - std::cos(i * kPi / n)) * 0.5;
}

// Weights along a cell edge of n pixels, kept while the length repeats.
struct EaseWeights {
    int32_t length = -1;
    // h(i) and 1 - h(i), rounded to single precision and held as doubles
    // for the arithmetic.
    std::vector<double> h, rest;
    std::vector<double> v;  // the vertical weight in double

    void For(int32_t n, int32_t mode) {
        if (n == length) return;
        length = n;
        h.resize(n);
        rest.resize(n);
        v.resize(n);
        for (int32_t i = 0; i < n; ++i) {
            v[i] = Ease(i, n, mode);
            h[i] = static_cast<float>(v[i]);
            rest[i] = static_cast<float>(1 - v[i]);
        }
    }
};

struct Cell {
    int32_t a, b;  // lattice position of the top left corner
    int32_t x0, y0, width, height;
    int32_t rowBegin, rowEnd;  // the cell's rows [rowBegin, rowEnd) that this band adds
};

// Bilinear blend of the four corners, eased by the mode's weights.
void AddEasedCell(Engine& e, const Lattice& n, const Cell& c, const EaseWeights& across, const EaseWeights& down,
                  double scale) {
    const Colour& tl = n(c.a, c.b);
    const Colour& tr = n(c.a + 1, c.b);
    const Colour& bl = n(c.a, c.b + 1);
    const Colour& br = n(c.a + 1, c.b + 1);
    for (int32_t r = c.rowBegin; r < c.rowEnd; ++r) {
        const double q = down.v[r];
        std::array<float, 3> left, right;
        for (int ch = 0; ch < 3; ++ch) {
            left[ch] = static_cast<float>(bl[ch] * q + tl[ch] * (1 - q));
            right[ch] = static_cast<float>(br[ch] * q + tr[ch] * (1 - q));
        }
        uint8_t* row = e.scratchA + e.rowOffset[c.y0 + r] + 4 * c.x0;
        for (int ch = 0; ch < 3; ++ch) {
            const double l = left[ch], rt = right[ch];
            const double* h = across.h.data();
            const double* rest = across.rest.data();
            uint8_t* p = row + ch;
            for (int32_t i = 0; i < c.width; ++i) p[4 * i] = Accumulate(p[4 * i], rt * h[i] + l * rest[i], scale);
        }
    }
}

// Running sums of a single-precision step 1 / n, with squares and cubes,
// kept while the length repeats.
struct CubicSteps {
    int32_t length = -1;
    std::vector<double> s, s2, s3;

    void For(int32_t n) {
        if (n == length) return;
        length = n;
        s.resize(n);
        s2.resize(n);
        s3.resize(n);
        const float step = static_cast<float>(1.0 / n);
        double sum = 0;
        for (int32_t i = 0; i < n; ++i) {
            s[i] = sum;
            s2[i] = sum * sum;
            s3[i] = s2[i] * sum;
            sum += step;
        }
    }
};

// The cubic through p0 .. p3 at t (p1 at 0, p2 at 1).
template <class T>
double Cubic(T p0, T p1, T p2, T p3, double t, double t2, double t3) {
    const T q = (p3 - p2) - (p0 - p1);
    return p1 + (p2 - p0) * t + ((p0 - p1) - q) * t2 + q * t3;
}

// Lattice index for bicubic reads: wrapped once each way when tileable,
// otherwise only raised to 0.
int32_t CubicIndex(int32_t k, int32_t cells, bool tileable) {
    if (!tileable) return std::max(k, 0);
    if (k < 0) k += cells;
    if (k >= cells) k -= cells;
    return k;
}

void AddBicubicCell(Engine& e, const Lattice& n, const Octave& o, const Cell& c, const CubicSteps& across,
                    const CubicSteps& down, double scale) {
    std::array<int32_t, 4> ks, ms;
    for (int j = 0; j < 4; ++j) {
        ks[j] = CubicIndex(c.a - 1 + j, o.gw, o.wraps);
        ms[j] = CubicIndex(c.b - 1 + j, o.gh, o.wraps);
    }
    for (int32_t r = c.rowBegin; r < c.rowEnd; ++r) {
        const double t = down.s[r], t2 = down.s2[r], t3 = down.s3[r];
        uint8_t* row = e.scratchA + e.rowOffset[c.y0 + r] + 4 * c.x0;
        for (int ch = 0; ch < 3; ++ch) {
            std::array<float, 4> v;
            for (int j = 0; j < 4; ++j) {
                const auto g = [&](int m) { return static_cast<int32_t>(n(ks[j], ms[m])[ch]); };
                v[j] = static_cast<float>(Cubic(g(0), g(1), g(2), g(3), t, t2, t3));
            }
            const float q = static_cast<float>((double{v[3]} - v[2]) - (double{v[0]} - v[1]));
            const double slope = double{v[2]} - v[0];
            const double bend = (double{v[0]} - v[1]) - q;
            uint8_t* p = row + ch;
            for (int32_t i = 0; i < c.width; ++i, p += 4) {
                const double value = v[1] + slope * across.s[i] + bend * across.s2[i] + q * across.s3[i];
                *p = Accumulate(*p, std::clamp(static_cast<int32_t>(value), 0, 255), scale);
            }
        }
    }
}

// Work arrays of one band of rows, reused by every octave and cell.
struct Workspace {
    EaseWeights easeAcross, easeDown;
    CubicSteps cubicAcross, cubicDown;
};

// An octave's geometry and its drawn nodes.
struct OctaveField {
    Octave o;
    Lattice nodes;
};

// Adds the octave's contribution to image rows [begin, end): the cells
// crossing those rows, each cut to them.
void AddOctaveRows(Engine& e, int32_t mode, const OctaveField& field, Workspace& ws, int32_t begin, int32_t end) {
    const Octave& o = field.o;
    const double scale = o.weight * 0.00390625;
    // The last cell row reaches past gh * ch when the cell height does not divide the image.
    for (int32_t b = std::max(std::min(begin / o.ch, o.gh - 1), 0); b < o.gh && b * o.ch < end; ++b) {
        const int32_t y0 = b * o.ch;
        const int32_t cellh = CellExtent(b, o.ch, e.height);
        const int32_t rowBegin = std::max(begin - y0, 0);
        const int32_t rowEnd = std::min(end - y0, cellh);
        if (rowBegin >= rowEnd) continue;
        for (int32_t a = 0; a < o.gw; ++a) {
            const int32_t x0 = a * o.cw;
            const Cell cell{a, b, x0, y0, CellExtent(a, o.cw, e.width), cellh, rowBegin, rowEnd};
            if (mode == kBicubic) {
                ws.cubicAcross.For(cell.width);
                ws.cubicDown.For(cell.height);
                AddBicubicCell(e, field.nodes, o, cell, ws.cubicAcross, ws.cubicDown, scale);
            } else {
                ws.easeAcross.For(cell.width, mode);
                ws.easeDown.For(cell.height, mode);
                AddEasedCell(e, field.nodes, cell, ws.easeAcross, ws.easeDown, scale);
            }
        }
    }
}

// Every octave's drawn nodes and its pass over the image; a bicubic pixel
// costs more than an eased one.
int64_t NoiseWork(const Engine& e, std::span<const int32_t> words) {
    const int64_t drawsPerNode = words[kColourMode] == 0 ? 3 : 1;
    const int64_t perPixel = words[kInterpolation] == kBicubic ? kWorkPerBicubicPixel : kWorkPerEasedPixel;
    return kOctaves * (kDrawnNodes * kDrawnNodes * drawsPerNode * kWorkPerDraw + PassWork(e, perPixel));
}

}  // namespace

void NoiseOctaves(Engine& e, Step& step) {
    const int32_t mode = step.words[kInterpolation];
    const auto blend = BeginBrushEffect(e, step, kOpacity, NoiseWork(e, step.words));
    if (!blend) return;
    SeedRandom(e, step.words[kSeed]);
    // Every lattice is drawn, in octave order, before any pixel is summed.
    std::vector<OctaveField> octaves;
    int32_t cw = e.width;
    int32_t ch = e.height;
    for (int k = 0; k < kOctaves; ++k) {
        cw = std::max(cw / 2, kMinCell);
        ch = std::max(ch / 2, kMinCell);
        const Octave o{cw, ch, e.width / cw, e.height / ch, 1 << (kOctaves - k), step.tileable};
        octaves.push_back({o, Lattice(o.gw, o.gh)});
        FillLattice(e, step.words, o, octaves.back().nodes);
    }
    // Each pixel still takes the octaves in order, so bands of rows are independent.
    ParallelRows(e, e.height, int64_t{e.width} * kOctaves, [&](int32_t begin, int32_t end) {
        Workspace ws;
        for (const OctaveField& field : octaves) AddOctaveRows(e, mode, field, ws, begin, end);
    });
    FinishBrushEffect(e, *blend);
}

}  // namespace vyx
