// Colour field: one random colour per cell corner of a coarse grid,
// interpolated across every cell into scratch A and blended onto the canvas.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "colour_field_kinds.h"

namespace vyx {
namespace {

enum FieldWords {
    kSeed = WordIndex(kinds::kColourField, "seed"),
    kCellWidth = WordIndex(kinds::kColourField, "cell-width"),
    kCellHeight = WordIndex(kinds::kColourField, "cell-height"),
    kRed = WordIndex(kinds::kColourField, "red"),
    kGreen = WordIndex(kinds::kColourField, "green"),
    kBlue = WordIndex(kinds::kColourField, "blue"),
    kOpacity = WordIndex(kinds::kColourField, "opacity"),
    kColourMode = WordIndex(kinds::kColourField, "colour-mode"),
    kInterpolation = WordIndex(kinds::kColourField, "interpolation"),
};

enum Interpolation : int32_t { kLinear = 0, kBicubic = 2 };

// Work of one pixel of the field, in units of about one pixel update.
constexpr int64_t kWorkPerEasedPixel = 4;
constexpr int64_t kWorkPerBicubicPixel = 8;
// The draws always fill this many entries each way, whatever the grid in use.
constexpr int32_t kDrawnSide = 66;

using Colour = std::array<uint8_t, 3>;  // B, G, R

uint8_t Darkened(int32_t level, int32_t t) { return static_cast<uint8_t>(std::max<int64_t>(0, int64_t{level} - t)); }

Colour DrawColour(Engine& e, std::span<const int32_t> words) {
    if (words[kColourMode] == 0) {
        const uint8_t b = ShiftedLevel(RandomBelow(e, 255), words[kBlue]);
        const uint8_t g = ShiftedLevel(RandomBelow(e, 255), words[kGreen]);
        const uint8_t r = ShiftedLevel(RandomBelow(e, 255), words[kRed]);
        return {b, g, r};
    }
    const int32_t t = RandomBelow(e, 255);
    return {Darkened(words[kBlue], t), Darkened(words[kGreen], t), Darkened(words[kRed], t)};
}

// The colour grid of one run. Small images with small cells use more than
// 66 x 66 entries; those beyond repeat the last drawn column and row, without
// drawing, so the generator ends at the same place whatever the image size.
class ColourGrid {
public:
    ColourGrid(Engine& e, std::span<const int32_t> words, bool wrap, int32_t gw, int32_t gh)
        : gw_(gw),
          gh_(gh),
          wrap_(wrap),
          columns_(std::max(kDrawnSide, gw + 2)),
          rows_(std::max(kDrawnSide, gh + 2)),
          entries_(static_cast<size_t>(columns_) * rows_) {
        for (int32_t b = 0; b < kDrawnSide; ++b) {
            for (int32_t a = 0; a < kDrawnSide; ++a) slot(a, b) = DrawColour(e, words);
        }
        // The repeats copy the drawn block as it stands after its own wrap.
        if (wrap_) WrapEdges();
        for (int32_t b = 0; b < rows_; ++b) {
            for (int32_t a = b < kDrawnSide ? kDrawnSide : 0; a < columns_; ++a) {
                slot(a, b) = at(std::min(a, kDrawnSide - 1), std::min(b, kDrawnSide - 1));
            }
        }
        if (wrap_) WrapEdges();
    }

    const Colour& at(int32_t a, int32_t b) const { return entries_[static_cast<size_t>(b) * columns_ + a]; }

    // The entry a bicubic cell reads: wrapped once each way when tileable,
    // otherwise held at 0 below.
    float Entry(int32_t a, int32_t b, int c) const {
        if (wrap_) {
            if (a < 0) a += gw_;
            if (b < 0) b += gh_;
            if (a >= gw_) a -= gw_;
            if (b >= gh_) b -= gh_;
        } else {
            a = std::max(a, 0);
            b = std::max(b, 0);
        }
        return at(a, b)[c];
    }

private:
    Colour& slot(int32_t a, int32_t b) { return entries_[static_cast<size_t>(b) * columns_ + a]; }

    // Column gw repeats column 0 and row gh repeats row 0, so the field's
    // last cells run smoothly into its first. The drawn colours there are dropped.
    void WrapEdges() {
        for (int32_t b = 0; b < rows_; ++b) slot(gw_, b) = at(0, b);
        for (int32_t a = 0; a <= gw_; ++a) slot(a, gh_) = at(a, 0);
    }

    int32_t gw_, gh_;
    bool wrap_;
    int32_t columns_, rows_;
    std::vector<Colour> entries_;
};

struct CellRect {
    int32_t a, b;  // grid column and row
    int32_t x0, y0, width, height;
    int32_t rowBegin, rowEnd;  // the cell's rows [rowBegin, rowEnd) that this band fills
};

// Fraction of the way across a cell, eased by a half cosine unless linear.
double Weight(int32_t i, int32_t size, bool linear) {
    if (linear) return static_cast<double>(i) / size;
    return (1 - std::cos(i * kPi / size)) * 0.5;
}

// Horizontal weights of one cell, and their complements, as stored reals.
struct RowWeights {
    std::vector<float> right, left;

    void Build(int32_t cellw, bool linear) {
        right.resize(cellw);
        left.resize(cellw);
        for (int32_t i = 0; i < cellw; ++i) {
            const double w = Weight(i, cellw, linear);
            right[i] = static_cast<float>(w);
            left[i] = static_cast<float>(1 - w);
        }
    }
};

void FillBlendedCell(Engine& e, const ColourGrid& grid, const CellRect& cell, bool linear, RowWeights& weights) {
    const Colour& tl = grid.at(cell.a, cell.b);
    const Colour& tr = grid.at(cell.a + 1, cell.b);
    const Colour& bl = grid.at(cell.a, cell.b + 1);
    const Colour& br = grid.at(cell.a + 1, cell.b + 1);
    weights.Build(cell.width, linear);
    for (int32_t j = cell.rowBegin; j < cell.rowEnd; ++j) {
        const double q = Weight(j, cell.height, linear);
        const double r = 1 - q;
        std::array<double, 3> left{}, right{};
        for (int c = 0; c < 3; ++c) {
            left[c] = static_cast<float>(tl[c] * r + bl[c] * q);
            right[c] = static_cast<float>(tr[c] * r + br[c] * q);
        }
        uint8_t* out = e.scratchA + e.rowOffset[cell.y0 + j] + cell.x0 * 4;
        for (int32_t i = 0; i < cell.width; ++i, out += 4) {
            const double wr = weights.right[i];
            const double wl = weights.left[i];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(static_cast<int32_t>(right[c] * wr + left[c] * wl));
        }
    }
}

// The cubic through p0 .. p3 between p1 (t = 0) and p2 (t = 1).
double CubicInterpolate(float p0, float p1, float p2, float p3, float t) {
    const double q = (static_cast<double>(p3) - p2) - (static_cast<double>(p0) - p1);
    const double tt = static_cast<double>(t) * t;
    return p1 + (static_cast<double>(p2) - p0) * t + ((static_cast<double>(p0) - p1) - q) * tt + q * (tt * t);
}

// Four column curves per row and channel, then one row curve per pixel.
// Every channel steps t and s through the same sequence, so all three share it.
void FillBicubicCell(Engine& e, const ColourGrid& grid, const CellRect& cell) {
    const float dt = static_cast<float>(1.0 / cell.height);
    const float ds = static_cast<float>(1.0 / cell.width);
    float t = 0;
    // t runs from the cell's first row, whichever rows this band fills.
    for (int32_t j = 0; j < cell.rowBegin; ++j) t = static_cast<float>(t + static_cast<double>(dt));
    for (int32_t j = cell.rowBegin; j < cell.rowEnd; ++j) {
        uint8_t* row = e.scratchA + e.rowOffset[cell.y0 + j] + cell.x0 * 4;
        for (int c = 0; c < 3; ++c) {
            std::array<float, 4> v{};
            for (int32_t k = 0; k < 4; ++k) {
                const int32_t a = cell.a - 1 + k;
                v[k] = static_cast<float>(CubicInterpolate(grid.Entry(a, cell.b - 1, c), grid.Entry(a, cell.b, c),
                                                           grid.Entry(a, cell.b + 1, c), grid.Entry(a, cell.b + 2, c), t));
            }
            float s = 0;
            for (int32_t i = 0; i < cell.width; ++i) {
                row[i * 4 + c] = ClampToByte(static_cast<int32_t>(CubicInterpolate(v[0], v[1], v[2], v[3], s)));
                s = static_cast<float>(s + static_cast<double>(ds));
            }
        }
        t = static_cast<float>(t + static_cast<double>(dt));
    }
}

// Where the cell size does not divide the image, the last cell of a row
// (column) absorbs the remainder.
int32_t CellExtent(int32_t index, int32_t cell, int32_t count, int32_t size) {
    const bool divides = static_cast<double>(size) / cell == count;
    if (!divides && int64_t{index + 2} * cell >= size) return size - index * cell;
    return cell;
}

// Fills the cells crossing image rows [begin, end), each cut to them.
void PaintRows(Engine& e, const ColourGrid& grid, int32_t cw, int32_t ch, int32_t gw, int32_t gh, int32_t mode,
               int32_t begin, int32_t end) {
    RowWeights weights;
    // The last cell row reaches past gh * ch when the cell height does not divide the image.
    for (int32_t b = std::max(std::min(begin / ch, gh - 1), 0); b < gh && b * ch < end; ++b) {
        const int32_t y0 = b * ch;
        const int32_t height = CellExtent(b, ch, gh, e.height);
        const int32_t rowBegin = std::max(begin - y0, 0);
        const int32_t rowEnd = std::min(end - y0, height);
        if (rowBegin >= rowEnd) continue;
        for (int32_t a = 0; a < gw; ++a) {
            const CellRect cell{a, b, a * cw, y0, CellExtent(a, cw, gw, e.width), height, rowBegin, rowEnd};
            if (mode == kBicubic) {
                FillBicubicCell(e, grid, cell);
            } else {
                FillBlendedCell(e, grid, cell, mode == kLinear, weights);
            }
        }
    }
}

// Every pixel depends on the grid alone, so bands of rows fill on the workers.
void PaintField(Engine& e, const ColourGrid& grid, int32_t cw, int32_t ch, int32_t gw, int32_t gh, int32_t mode) {
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        PaintRows(e, grid, cw, ch, gw, gh, mode, begin, end);
    });
}

}  // namespace

void ColourField(Engine& e, Step& step) {
    ClampDeclared(e, step, kCellWidth);
    ClampDeclared(e, step, kCellHeight);
    const Blend blend = BlendFromWords(e, step, kOpacity);
    const int32_t cw = step.words[kCellWidth];
    const int32_t ch = step.words[kCellHeight];
    // A zero cell size (images under 2 pixels, or under 64 with a zero word) has no grid.
    if (cw == 0 || ch == 0) return;
    // The clearing, the drawn grid, the fill and the blend.
    const int64_t perPixel = step.words[kInterpolation] == kBicubic ? kWorkPerBicubicPixel : kWorkPerEasedPixel;
    const int64_t draws = int64_t{kDrawnSide} * kDrawnSide * (step.words[kColourMode] == 0 ? 3 : 1);
    if (!PayWork(e, PassWork(e, 1 + perPixel) + draws * kWorkPerDraw + BlendWork(e, blend))) return;
    ClearImage(e, e.scratchA);
    SeedRandom(e, step.words[kSeed]);
    const int32_t gw = e.width / cw;
    const int32_t gh = e.height / ch;
    const ColourGrid grid(e, step.words, step.tileable, gw, gh);
    PaintField(e, grid, cw, ch, gw, gh, step.words[kInterpolation]);
    CompositeOntoCanvas(e, blend, e.scratchA);
}

}  // namespace vyx
