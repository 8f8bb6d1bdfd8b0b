// Grid patterns: checkerboards, bricks, grid lines, stripes and dots in white
// over a grid of cells, drawn into scratch A and blended onto the canvas.
#include <cmath>
#include <span>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "grid_kinds.h"
#include "brush.h"

namespace vyx {
namespace {

enum GridWords {
    kColumns = WordIndex(kinds::kGridPatterns, "columns"),
    kRows = WordIndex(kinds::kGridPatterns, "rows"),
    kRadius = WordIndex(kinds::kGridPatterns, "radius"),
    kPattern = WordIndex(kinds::kGridPatterns, "pattern"),
    kOpacity = WordIndex(kinds::kGridPatterns, "opacity"),
    kHardness = WordIndex(kinds::kGridPatterns, "hardness"),
    kSpacing = WordIndex(kinds::kGridPatterns, "spacing"),  // for dots, their gap to the cell edges
    kInvert = WordIndex(kinds::kGridPatterns, "invert"),
};

enum Pattern : int32_t {
    kCheckerboard = 0,
    kBricks = 1,
    kGridLines = 2,
    kHorizontalStripes = 3,
    kVerticalStripes = 4,
    kDots = 5,
};

// Cell sizes as stored reals. Positions built from them are rounded to
// single precision after every addition, which decides where the patterns'
// edges fall.
struct Cells {
    Cells(const Engine& e, int32_t across, int32_t down)
        : nx(across),
          ny(down),
          cw(static_cast<float>(static_cast<double>(e.width) / across)),
          hw(static_cast<float>(static_cast<double>(e.width) / across * 0.5)),
          ch(static_cast<float>(static_cast<double>(e.height) / down)),
          hh(static_cast<float>(static_cast<double>(e.height) / down * 0.5)) {}
    int32_t nx, ny;
    float cw, hw, ch, hh;
};

float Advance(float position, double step) { return static_cast<float>(position + step); }

// A run of pixels that ends at `limit - 2` or beyond is stretched to the image edge.
int32_t RunEnd(double end, int32_t limit) { return end < limit - 2 ? TruncToInt(end) : limit - 1; }

// Cells exist only on images at least 4 pixels each way, so every pattern's
// first band lies inside the image and the loops test at their ends.

// Squares hw x hh; alternate bands start half a cell (one square) in.
void Checkerboard(Brush& b, const Cells& c) {
    const int32_t width = b.e.width;
    const int32_t height = b.e.height;
    float y = 0.0f;
    bool flag = false;
    do {
        const float next = Advance(y, c.hh);
        flag = !flag;
        const double bandEnd = std::floor(next);
        const int32_t rowEnd = bandEnd < height - 1 ? static_cast<int32_t>(bandEnd) : height;
        for (int32_t r = TruncToInt(y); r < rowEnd; ++r) {
            for (float x = flag ? 0.0f : c.hw; width - 1.0 > x; x = Advance(x, 2.0 * c.hw)) {
                BrushLineWrapped(b, TruncToInt(x), r, RunEnd(x + static_cast<double>(c.hw) - 1, width), r);
            }
        }
        y = next;
    } while (height - 1.0 > y);
}

// Bricks of width / nx by height / (2 ny); joints of alternate rows offset by half a brick.
void Bricks(Brush& b, const Cells& c) {
    const int32_t width = b.e.width;
    const int32_t height = b.e.height;
    const int32_t rows = 2 * c.ny;
    const double brickWidth = static_cast<double>(width) / c.nx;
    const double brickHeight = static_cast<double>(height) / rows;
    const int32_t lastJoint = width - (width / c.nx) / 2;
    const int32_t lastRow = height - height / rows;
    float y = 0.0f;
    bool offset = true;
    do {
        offset = !offset;
        for (float x = offset ? static_cast<float>(brickWidth * 0.5) : 0.0f; lastJoint >= static_cast<double>(x);
             x = Advance(x, brickWidth)) {
            BrushLineWrapped(b, TruncToInt(x), TruncToInt(y), TruncToInt(x), TruncToInt(brickHeight + y));
        }
        BrushLineWrapped(b, 0, TruncToInt(y), width, TruncToInt(y));
        y = Advance(y, brickHeight);
    } while (lastRow >= static_cast<double>(y));
}

void GridLines(Brush& b, const Cells& c) {
    const int32_t width = b.e.width;
    const int32_t height = b.e.height;
    for (float x = 0.0f; width - width / c.nx >= static_cast<double>(x);
         x = Advance(x, static_cast<double>(width) / c.nx)) {
        BrushLineWrapped(b, TruncToInt(x), 0, TruncToInt(x), height);
    }
    for (float y = 0.0f; height - height / c.ny >= static_cast<double>(y);
         y = Advance(y, static_cast<double>(height) / c.ny)) {
        BrushLineWrapped(b, 0, TruncToInt(y), width, TruncToInt(y));
    }
}

// Stripes hh high with gaps of hh; each ends one row before y + hh - 1.
void HorizontalStripes(Brush& b, const Cells& c) {
    const int32_t width = b.e.width;
    const int32_t height = b.e.height;
    float y = 0.0f;
    do {
        const int32_t end = RunEnd(y + static_cast<double>(c.hh) - 1, height);
        for (int32_t r = TruncToInt(y); r < end; ++r) BrushLineWrapped(b, 0, r, width, r);
        y = Advance(y, 2.0 * c.hh);
    } while (height - 1.0 > y);
}

void VerticalStripes(Brush& b, const Cells& c) {
    const int32_t width = b.e.width;
    const int32_t height = b.e.height;
    float x = 0.0f;
    do {
        const int32_t left = TruncToInt(x);
        const int32_t end = RunEnd(x + static_cast<double>(c.hw) - 1, width);
        for (int32_t r = 0; r < height; ++r) BrushLineWrapped(b, left, r, end, r);
        x = Advance(x, 2.0 * c.hw);
    } while (width - 1.0 > x);
}

// A hard-edged dot in every cell, `gap` pixels short of the cell's edges;
// unlike the lines, dots clip at the image edges unless the brush wraps.
void Dots(const Brush& brush, const Cells& c, uint32_t gap) {
    Engine& e = brush.e;
    const double a = c.cw * 0.5;
    const double b = c.ch * 0.5;
    if (a - gap <= 0 || b - gap <= 0) return;
    const int32_t rx = TruncToInt(a - gap);
    const int32_t ry = TruncToInt(b - gap);
    for (float y = static_cast<float>(b); y < e.height; y = Advance(y, c.ch)) {
        for (float x = static_cast<float>(a); x < e.width; x = Advance(x, c.cw)) {
            FillEllipse(e, brush.wrap, TruncToInt(x), TruncToInt(y), rx, ry, 0xFFFFFFFFu);
        }
    }
}

void DrawPattern(Brush& b, int32_t pattern, const Cells& cells) {
    switch (pattern) {
        case kCheckerboard: return Checkerboard(b, cells);
        case kBricks: return Bricks(b, cells);
        case kGridLines: return GridLines(b, cells);
        case kHorizontalStripes: return HorizontalStripes(b, cells);
        case kVerticalStripes: return VerticalStripes(b, cells);
        case kDots: return Dots(b, cells, static_cast<uint32_t>(b.spacing));
        default: return;
    }
}

void PutPixelWord(Engine& e, bool wrap, int32_t x, int32_t y, uint32_t value) {
    if (wrap) {
        x = WrapCoordinate(x, e.width);
        y = WrapCoordinate(y, e.height);
    } else if (x < 0 || x >= e.width || y < 0 || y >= e.height) {
        return;
    }
    e.pixelRow(e.scratchA, y)[x] = value;
}

void FillSpan(Engine& e, bool wrap, int32_t cx, int64_t row, int64_t halfWidth, uint32_t value) {
    for (int64_t col = cx + halfWidth; col > cx - halfWidth; --col) {
        PutPixelWord(e, wrap, static_cast<int32_t>(col), static_cast<int32_t>(row), value);
    }
}

void InvertScratchA(Engine& e) {
    ParallelRows(e, e.height, e.width, [&e](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint32_t* row = e.pixelRow(e.scratchA, y);
            for (int32_t x = 0; x < e.width; ++x) row[x] = ~row[x];
        }
    });
}

}  // namespace

// Midpoint ellipse stepping y first from the widest row. Each row is filled
// once: a later span on a row the flat part already filled is a shorter one
// with the same value. 64-bit terms keep large ellipses exact.
void FillEllipse(Engine& e, bool wrap, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t value) {
    if (rx < 0 || ry < 0) return;
    const int64_t a2 = int64_t{rx} * rx;
    const int64_t b2 = int64_t{ry} * ry;
    int64_t x = rx;
    int64_t y = 0;
    int64_t t = 0;
    int64_t u = 4 * b2 * rx;
    int64_t d1 = (b2 >> 1) - 2 * b2 * rx + 2 * a2;
    int64_t d2 = (a2 >> 1) - 4 * b2 * rx + 2 * b2;
    int64_t filledRow = -1;
    const auto span = [&] {
        if (y == filledRow) return;
        filledRow = y;
        FillSpan(e, wrap, cx, cy + y, x, value);
        if (y != 0) FillSpan(e, wrap, cx, cy - y, x, value);
    };
    while (d2 < 0) {
        span();
        ++y;
        t += 4 * a2;
        if (d1 < 0) {
            d1 += t + 2 * a2;
            d2 += t;
        } else {
            --x;
            u -= 4 * b2;
            d1 += t - u + 2 * a2;
            d2 += t - u + 2 * b2;
        }
    }
    while (x >= 0) {
        span();
        --x;
        u -= 4 * b2;
        if (d2 < 0) {
            ++y;
            t += 4 * a2;
            d2 += t - u + 2 * b2;
        } else {
            d2 += 2 * b2 - u;
        }
    }
}

void GridPatterns(Engine& e, Step& step) {
    ClampDeclared(e, step, kColumns);
    ClampDeclared(e, step, kRows);
    const std::span<const int32_t> words = step.words;
    const bool cells = words[kColumns] != 0 && words[kRows] != 0;
    const bool invert = words[kInvert] == 1;
    // Dots fill at most every pixel once; lines and stripes pay as the brush walks them.
    const int64_t passes = (cells && words[kPattern] == kDots ? 1 : 0) + (invert ? 1 : 0);
    const auto blend = BeginBrushEffect(e, step, kOpacity, PassWork(e, passes));
    if (!blend) return;
    const BrushTip tip = BuildBrush(e, words[kRadius], HardnessFromWord(words[kHardness]));
    Brush brush(e, tip, words[kSpacing], step.tileable);
    brush.DrawInBands();
    brush.paint = {255, 255, 255};
    // Without cells there is no pattern; scratch A is still inverted and blended.
    if (cells) DrawPattern(brush, words[kPattern], Cells(e, words[kColumns], words[kRows]));
    brush.LayDown();
    if (invert) InvertScratchA(e);
    FinishBrushEffect(e, *blend);
}

}  // namespace vyx
