// Kaleidoscope: one triangular piece of the canvas laid, turned and mirrored,
// over a grid of cells by a scanline triangle filler.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

#include "../../engine/workers.h"
#include "../common.h"
#include "kaleidoscope_kinds.h"
#include "../sampling.h"

namespace vyx {
namespace {

// Work of one canvas pixel under the pieces (a tiled bilinear sample, more
// where pieces overlap) and of one row of a piece, in units of about one
// pixel update.
constexpr int64_t kWorkPerPiecePixel = 8;
constexpr int64_t kWorkPerPieceRow = 16;

enum KaleidoscopeWords {
    kSourceLeft = WordIndex(kinds::kKaleidoscope, "x"),
    kSourceTop = WordIndex(kinds::kKaleidoscope, "y"),
    kCellsPerSide = WordIndex(kinds::kKaleidoscope, "cells"),
    kPieceSet = WordIndex(kinds::kKaleidoscope, "set"),
};

// A triangle corner: canvas position (x, y) and scratch A position (u, v).
struct TriangleVertex {
    float x, y, u, v;
};

// One edge of a triangle while its rows are filled: position and source
// coordinates on the current row, and their change per row.
struct Edge {
    float x, u, v;
    float dxdy, dudy, dvdy;
};

// The edge from `from` to `to`, started on the first pixel row at or below `from`.
Edge EdgeBetween(const TriangleVertex& from, const TriangleVertex& to) {
    const double dy = static_cast<double>(to.y) - from.y;
    Edge edge;
    edge.dxdy = static_cast<float>((static_cast<double>(to.x) - from.x) / dy);
    edge.dudy = static_cast<float>((static_cast<double>(to.u) - from.u) / dy);
    edge.dvdy = static_cast<float>((static_cast<double>(to.v) - from.v) / dy);
    const double pre = std::ceil(static_cast<double>(from.y)) - from.y;
    edge.x = static_cast<float>(from.x + pre * edge.dxdy);
    edge.u = static_cast<float>(from.u + pre * edge.dudy);
    edge.v = static_cast<float>(from.v + pre * edge.dvdy);
    return edge;
}

void StepRow(Edge& edge) {
    edge.x += edge.dxdy;
    edge.u += edge.dudy;
    edge.v += edge.dvdy;
}

// Brings a coordinate one canvas size outside back in; -1 when it stays outside.
int32_t WrapOnce(int32_t c, int32_t size) {
    if (c >= size) c -= size;
    if (c < 0) c += size;
    return c < size && c >= 0 ? c : -1;
}

// Canvas rows [begin, end): the part of the canvas one worker fills.
struct RowBand {
    int32_t begin, end;
    bool Has(int32_t row) const { return row >= begin && row < end; }
};

// Pixels [ceil(left x), ceil(right x)) of row y, when that row, wrapped in,
// lies in the band.
void FillSpan(Engine& e, RowBand band, int32_t y, const Edge& left, float rightX, float dudx, float dvdx) {
    const double first = std::ceil(static_cast<double>(left.x));
    const int32_t count = static_cast<int32_t>(std::ceil(static_cast<double>(rightX)) - first);
    const int32_t row = WrapOnce(y, e.height);
    if (count <= 0 || row < 0 || !band.Has(row)) return;
    const double pre = first - left.x;
    float u = static_cast<float>(left.u + pre * dudx);
    float v = static_cast<float>(left.v + pre * dvdx);
    const SourceImage source(e);
    uint32_t* out = e.pixelRow(e.canvas, row);
    const int32_t begin = static_cast<int32_t>(first);
    for (int32_t i = 0; i < count; ++i, u += dudx, v += dvdx) {
        const int32_t column = WrapOnce(begin + i, source.width);
        if (column >= 0) BilinearTiled(source, u, v, out + column);
    }
}

// A corner of a piece in half-cell units.
struct Corner {
    float x, y;
};

// A piece of the pattern: target corners in target half-cells, each taking
// the source corner of the same index in source half-cells.
struct Piece {
    Corner target[3];
    Corner source[3];
};

// Eight pieces tiling a 2 x 2 half-cell square, each the source square's half
// below its diagonal: eightfold mirror symmetry.
constexpr Piece kSquareSet[] = {
    {{{0, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 1}, {0, 1}}},
    {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {0, 1}, {1, 1}}},
    {{{1, 0}, {2, 0}, {1, 1}}, {{0, 1}, {0, 0}, {1, 1}}},
    {{{2, 0}, {1, 1}, {2, 1}}, {{0, 0}, {1, 1}, {0, 1}}},
    {{{0, 1}, {1, 1}, {0, 2}}, {{0, 1}, {1, 1}, {0, 0}}},
    {{{1, 1}, {1, 2}, {0, 2}}, {{1, 1}, {0, 1}, {0, 0}}},
    {{{1, 1}, {2, 1}, {2, 2}}, {{1, 1}, {0, 1}, {0, 0}}},
    {{{1, 1}, {2, 2}, {1, 2}}, {{1, 1}, {0, 0}, {0, 1}}},
};

// Twelve copies of one source triangle. Pieces 6 and 12 reach into the next
// cell to fill the gaps along its left edge.
constexpr Piece kTriangularSet[] = {
    {{{0.33f, 0}, {0, 1}, {0.66f, 1}}, {{0.33f, 0}, {0, 1}, {0.66f, 1}}},
    {{{0.33f, 0}, {1, 0}, {0.66f, 1}}, {{0.33f, 0}, {0, 1}, {0.66f, 1}}},
    {{{1, 0}, {1.33f, 1}, {0.66f, 1}}, {{0, 1}, {0.33f, 0}, {0.66f, 1}}},
    {{{1, 0}, {1.66f, 0}, {1.33f, 1}}, {{0, 1}, {0.66f, 1}, {0.33f, 0}}},
    {{{1.66f, 0}, {1.33f, 1}, {2, 1}}, {{0.66f, 1}, {0.33f, 0}, {0, 1}}},
    {{{1.66f, 0}, {2.33f, 0}, {2, 1}}, {{0.66f, 1}, {0.33f, 0}, {0, 1}}},
    {{{0, 1}, {0.66f, 1}, {0.33f, 2}}, {{0, 1}, {0.66f, 1}, {0.33f, 0}}},
    {{{0.66f, 1}, {0.33f, 2}, {1, 2}}, {{0.66f, 1}, {0.33f, 0}, {0, 1}}},
    {{{0.66f, 1}, {1.33f, 1}, {1, 2}}, {{0.66f, 1}, {0.33f, 0}, {0, 1}}},
    {{{1.33f, 1}, {1, 2}, {1.66f, 2}}, {{0.33f, 0}, {0, 1}, {0.66f, 1}}},
    {{{1.33f, 1}, {2, 1}, {1.66f, 2}}, {{0.33f, 0}, {0, 1}, {0.66f, 1}}},
    {{{2, 1}, {1.66f, 2}, {2.33f, 2}}, {{0, 1}, {0.66f, 1}, {0.33f, 0}}},
};

// Cell geometry of one run: target half-cell and cell step in whole pixels,
// and the source region's corner.
struct Cells {
    int32_t count;
    int32_t halfW, halfH;
    int32_t stepW, stepH;
    int32_t sourceLeft, sourceTop;
};

// Whether rows [first, end), each wrapped in once, meet the band.
bool ReachesBand(const Engine& e, RowBand band, int64_t first, int64_t end) {
    for (const int64_t shift : {int64_t{0}, int64_t{e.height}, -int64_t{e.height}}) {
        if (first + shift < band.end && end + shift > band.begin) return true;
    }
    return false;
}

// The triangle's canvas pixels (top-left rule) on the band's rows, filled
// with scratch buffer A sampled tiled at the linearly interpolated source
// position. Positions up to one canvas size outside wrap in; pixels still
// outside are not written, and triangles whose corners lie on one line are
// not drawn. Every band steps the edges from the top corner as a whole canvas
// would, so each fills its rows exactly as one pass over all rows does.
void RasterizeTriangleRows(Engine& e, RowBand band, const TriangleVertex& a, const TriangleVertex& b,
                           const TriangleVertex& c) {
    const TriangleVertex* top = &a;
    const TriangleVertex* middle = &b;
    const TriangleVertex* bottom = &c;
    if (middle->y < top->y) std::swap(top, middle);
    if (bottom->y < middle->y) std::swap(middle, bottom);
    if (middle->y < top->y) std::swap(top, middle);
    const double topRow = std::ceil(static_cast<double>(top->y));
    if (topRow >= std::floor(static_cast<double>(bottom->y))) return;

    // Horizontal gradients, measured across the row of the middle corner.
    const double t = (static_cast<double>(middle->y) - top->y) / (static_cast<double>(bottom->y) - top->y);
    const double xL = top->x + t * (static_cast<double>(bottom->x) - top->x);
    const double uL = top->u + t * (static_cast<double>(bottom->u) - top->u);
    const double vL = top->v + t * (static_cast<double>(bottom->v) - top->v);
    const double w = xL - middle->x;
    // Corners on one line span no pixels.
    if (w == 0) return;
    const float dudx = static_cast<float>((uL - middle->u) / w);
    const float dvdx = static_cast<float>((vL - middle->v) / w);

    const double middleRow = std::ceil(static_cast<double>(middle->y));
    const int32_t endRow = static_cast<int32_t>(std::ceil(static_cast<double>(bottom->y)));
    if (!ReachesBand(e, band, static_cast<int64_t>(topRow), endRow)) return;
    Edge longEdge = EdgeBetween(*top, *bottom);
    Edge shortEdge = topRow < middleRow ? EdgeBetween(*top, *middle) : EdgeBetween(*middle, *bottom);
    for (int32_t y = static_cast<int32_t>(topRow); y < endRow; ++y) {
        if (y == middleRow) shortEdge = EdgeBetween(*middle, *bottom);
        if (shortEdge.x < longEdge.x) {
            FillSpan(e, band, y, shortEdge, longEdge.x, dudx, dvdx);
        } else {
            FillSpan(e, band, y, longEdge, shortEdge.x, dudx, dvdx);
        }
        StepRow(longEdge);
        StepRow(shortEdge);
    }
}

TriangleVertex VertexOf(const Engine& e, const Cells& cells, int32_t tx, int32_t ty, Corner target, Corner source) {
    const double twoN = 2.0 * cells.count;
    return {static_cast<float>(cells.halfW * static_cast<double>(target.x) + tx * cells.stepW),
            static_cast<float>(cells.halfH * static_cast<double>(target.y) + ty * cells.stepH),
            static_cast<float>(e.width * static_cast<double>(source.x) / twoN + cells.sourceLeft),
            static_cast<float>(e.height * static_cast<double>(source.y) / twoN + cells.sourceTop)};
}

void DrawCell(Engine& e, RowBand band, const Cells& cells, std::span<const Piece> set, int32_t tx, int32_t ty) {
    for (const Piece& piece : set) {
        RasterizeTriangleRows(e, band, VertexOf(e, cells, tx, ty, piece.target[0], piece.source[0]),
                              VertexOf(e, cells, tx, ty, piece.target[1], piece.source[1]),
                              VertexOf(e, cells, tx, ty, piece.target[2], piece.source[2]));
    }
}

// The copy, every canvas pixel under the pieces, and every row of every
// piece drawn, which each band of rows steps through.
int64_t KaleidoscopeWork(const Engine& e, const Cells& c, int64_t pieces) {
    const int64_t down = std::min<int64_t>(c.count, (2 * int64_t{e.height} + c.stepH - 1) / c.stepH);
    const int64_t across = std::min<int64_t>(c.count, (3 * int64_t{e.width} + c.stepW - 1) / c.stepW);
    return PassWork(e, 1 + kWorkPerPiecePixel) + down * across * pieces * (c.halfH + 1) * kWorkPerPieceRow;
}

}  // namespace

void Kaleidoscope(Engine& e, Step& step) {
    ClampDeclared(e, step, kCellsPerSide);
    ClampDeclared(e, step, kSourceLeft);
    ClampDeclared(e, step, kSourceTop);
    const std::span<const Piece> set =
        step.words[kPieceSet] == 0 ? std::span<const Piece>(kSquareSet) : kTriangularSet;
    const int32_t n = step.words[kCellsPerSide];
    if (n <= 0) {
        if (PayWork(e, PassWork(e, 1))) CopyCanvasToScratchA(e);
        return;
    }
    const Cells cells{n,
                      static_cast<int32_t>(std::ceil(e.width / (2.0 * n))),
                      static_cast<int32_t>(std::ceil(e.height / (2.0 * n))),
                      static_cast<int32_t>(std::ceil(static_cast<double>(e.width) / n)),
                      static_cast<int32_t>(std::ceil(static_cast<double>(e.height) / n)),
                      step.words[kSourceLeft],
                      step.words[kSourceTop]};
    if (!PayWork(e, KaleidoscopeWork(e, cells, static_cast<int64_t>(set.size())))) return;
    CopyCanvasToScratchA(e);
    // Cells starting two canvas sizes out have no pixel that one wrap brings
    // back, so they are passed over: on long thin canvases most cells are.
    // Pixel rows are whole numbers from the cell's top on; columns follow
    // edges summed in single precision, so they get a canvas width to spare.
    // Pieces overlap at their edges, where the later one wins: each band of
    // rows draws every piece in the same order, filling only its own rows.
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        for (int32_t ty = 0; ty < n && int64_t{ty} * cells.stepH < 2 * int64_t{e.height}; ++ty) {
            for (int32_t tx = 0; tx < n && int64_t{tx} * cells.stepW < 3 * int64_t{e.width}; ++tx) {
                DrawCell(e, RowBand{begin, end}, cells, set, tx, ty);
            }
        }
    });
}

}  // namespace vyx
