// Resampling transforms: zoom, rotate and shear. Each samples an unchanged
// copy of the canvas (scratch buffer A) at a computed position per pixel.
// Loops keep the geometry in locals: pixel stores could otherwise alias it.
#include "../sampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../common.h"
#include "resampling_kinds.h"
#include "../../engine/workers.h"

namespace vyx {
namespace {

// Work of one bilinear sample, in units of about one pixel update.
constexpr int64_t kWorkPerBilinearPixel = 5;

enum ZoomWords {
    kZoomPercent = WordIndex(kinds::kZoom, "zoom"),
    kZoomShiftX = WordIndex(kinds::kZoom, "x-shift"),
    kZoomShiftY = WordIndex(kinds::kZoom, "y-shift"),
    kZoomSampling = WordIndex(kinds::kZoom, "sampling"),
};
enum RotateWords {
    kRotateAngle = WordIndex(kinds::kRotate, "angle"),
    kRotateZoomPercent = WordIndex(kinds::kRotate, "zoom"),
};
enum ShearWords {
    kShearAcross = WordIndex(kinds::kShear, "x-shear"),
    kShearDown = WordIndex(kinds::kShear, "y-shear"),
};

// Start of the 16.16 source position that centres a picture of zoomed size
// `zoomed` and shifts it by `shift`; products wrap as 32-bit values.
int32_t FixedStart(int32_t step, int32_t shift, int32_t size, int32_t zoomed) {
    const uint32_t shifted = static_cast<uint32_t>(step) * static_cast<uint32_t>(shift);
    const int32_t margin =
        static_cast<int32_t>((static_cast<uint32_t>(size) - static_cast<uint32_t>(zoomed)) * static_cast<uint32_t>(step));
    return static_cast<int32_t>(0u - shifted - static_cast<uint32_t>(margin / 2));
}

// Nearest-pixel zoom stepping through the source in 16.16 fixed point. Each
// pixel becomes the whole source word (fourth byte included), or 0 where the
// source position is outside the image.
void ZoomNearest(Engine& e, int32_t percent, int32_t shiftX, int32_t shiftY, int32_t zoomedW, int32_t zoomedH) {
    const SourceImage source(e);
    const int32_t width = source.width;
    const uint32_t step = static_cast<uint32_t>(6553600 / percent);
    const uint32_t xStart = static_cast<uint32_t>(FixedStart(static_cast<int32_t>(step), shiftX, width, zoomedW));
    const auto yStart =
        static_cast<uint32_t>(FixedStart(static_cast<int32_t>(step), shiftY, source.height, zoomedH));
    ParallelRows(e, source.height, width, [&](int32_t begin, int32_t end) {
        // Row y's position, as y steps from the start would leave it.
        uint32_t sy = yStart + static_cast<uint32_t>(begin) * step;
        for (int32_t y = begin; y < end; ++y, sy += step) {
            uint32_t* out = e.pixelRow(e.canvas, y);
            const int32_t row = static_cast<int32_t>(sy) >> 16;
            if (row < 0 || row >= source.height) {
                std::fill(out, out + width, 0u);
                continue;
            }
            const uint32_t* in = source.Row(row);
            uint32_t sx = xStart;
            for (int32_t x = 0; x < width; ++x, sx += step) {
                const uint32_t column = static_cast<uint32_t>(static_cast<int32_t>(sx) >> 16);
                out[x] = column < static_cast<uint32_t>(width) ? in[column] : 0u;
            }
        }
    });
}

// True where a sample at column position u is black on any rows: both of its
// neighbour columns lie outside the image, or u is too far to split.
bool IsBlackColumn(float u, int32_t width) {
    Split x;
    if (!SplitAnywhere(u, x)) return true;
    const auto outside = [width](int64_t c) { return c < 0 || c >= width; };
    return outside(x.whole) && outside(int64_t{x.whole} + 1);
}

// Sample positions of the bilinear zoom's columns, the same for every row.
struct ZoomColumns {
    std::vector<float> across;
    std::vector<Split> splits;  // whole -1 where not near: sampled the long way
    std::vector<uint8_t> black;
};

// One row of the bilinear zoom, at source row position v. Samples whose
// neighbours are all outside the image are black, and are stored as such
// without blending: the picture zoomed out leaves wide margins.
void ZoomBilinearRow(Engine& e, const SourceImage& source, int32_t y, float v, const ZoomColumns& c) {
    const int32_t width = source.width;
    const auto inside = [width](Split column) {
        return static_cast<uint32_t>(column.whole) < static_cast<uint32_t>(width - 1);
    };
    const std::vector<float>& across = c.across;
    const std::vector<Split>& columns = c.splits;
    uint32_t* out = e.pixelRow(e.canvas, y);
    const SourceRows rows = RowsOrBlack(source, v);
    if (!rows.top && !rows.bottom) {
        for (int32_t x = 0; x < width; ++x) StoreColour(out + x, 0);
        return;
    }
    const auto neighbours = [&rows](Split column) {
        const uint32_t* top = rows.top + column.whole;
        const uint32_t* bottom = rows.bottom + column.whole;
        return Neighbours{top[0], top[1], bottom[0], bottom[1], column.fraction, rows.fy};
    };
    const auto one = [&](int32_t x) {
        if (rows.top && rows.bottom && inside(columns[x])) {
            const Neighbours n = neighbours(columns[x]);
            StoreColour(out + x, BlendNeighbours(n.p00, n.p10, n.p01, n.p11, n.fx, n.fy));
        } else {
            StoreColour(out + x, c.black[x] ? 0 : SampleRowOrBlackAnywhere(source, rows, across[x]));
        }
    };
    int32_t x = 0;
    if (rows.top && rows.bottom) {
        // Two pixels per blend where both sample inside.
        for (; x + 1 < width; x += 2) {
            if (inside(columns[x]) && inside(columns[x + 1])) {
                const uint64_t pair = BlendPair(neighbours(columns[x]), neighbours(columns[x + 1]));
                StoreColour(out + x, static_cast<uint32_t>(pair));
                StoreColour(out + x + 1, static_cast<uint32_t>(pair >> 32));
            } else {
                one(x);
                one(x + 1);
            }
        }
    }
    for (; x < width; ++x) one(x);
}

// Bilinear zoom: positions advance by running single-precision additions.
// A row's source rows and weight are the same for all its pixels.
void ZoomBilinear(Engine& e, int32_t percent, int32_t shiftX, int32_t shiftY, int32_t zoomedW, int32_t zoomedH) {
    const SourceImage source(e);
    const float ds = static_cast<float>(100.0 / percent);
    const auto start = [ds](int32_t shift, int32_t size, int32_t zoomed) {
        const int32_t margin = static_cast<int32_t>(static_cast<uint32_t>(size) - static_cast<uint32_t>(zoomed));
        return static_cast<float>(-static_cast<double>(shift) * ds - margin * static_cast<double>(ds) * 0.5);
    };
    // Every row steps through the same columns: their positions and splits
    // are found once. A column that is not near gets whole -1 and is sampled
    // the long way.
    const int32_t width = source.width;
    ZoomColumns columns{std::vector<float>(width), std::vector<Split>(width), std::vector<uint8_t>(width)};
    float u = start(shiftX, width, zoomedW);
    for (int32_t x = 0; x < width; ++x, u += ds) {
        columns.across[x] = u;
        columns.splits[x] = IsNear(u) ? SplitNear(u) : Split{-1, 0};
        columns.black[x] = IsBlackColumn(u, width);
    }
    // Row positions are running sums too: summed first, in order.
    std::vector<float> down(static_cast<size_t>(source.height));
    float v = start(shiftY, source.height, zoomedH);
    for (float& position : down) {
        position = v;
        v += ds;
    }
    ParallelRows(e, source.height, width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) ZoomBilinearRow(e, source, y, down[y], columns);
    });
}

// The rotation's sine and cosine times 100 / zoom percent, quantised to
// steps of 1/10000; a zoom of 0 collapses the picture onto its centre.
struct RotationFactors {
    float sinK = 0;
    float cosK = 0;
};

RotationFactors FactorsOf(int32_t angleWord, int32_t percentWord) {
    if (percentWord == 0) return {};
    const double a = -static_cast<double>(angleWord) * kRadiansPerDegree;
    const double k = 100.0 / percentWord;
    const double quantum = 0.0001f;
    return {static_cast<float>(std::trunc(std::sin(a) * k * 10000) * quantum),
            static_cast<float>(std::trunc(std::cos(a) * k * 10000) * quantum)};
}

// Whether every position of a rotation, and every product and partial sum
// that forms it, is exact in double precision. Then double arithmetic gives
// the extended result bit for bit, and positions may advance by running sums.
// All of them are whole multiples of the finest step of the factors and of
// the half-pixel centre, and none exceeds `bound`.
bool IsExactInDouble(RotationFactors f, float cx, float cy) {
    int finest = -1;
    for (const float factor : {f.sinK, f.cosK}) {
        if (factor != 0) finest = std::min(finest, std::ilogb(factor) - 23 - 1);
    }
    const double bound = (static_cast<double>(cx) + cy) * (std::fabs(f.sinK) + std::fabs(f.cosK) + 1.0);
    return std::ldexp(bound, -finest) < 0x1p52;
}

// Lanes whose floor lies below -1 or at `size` or beyond: both neighbours outside.
simde__m128i BeyondEdges(simde__m128i whole, int32_t size) {
    return simde_mm_or_si128(simde_mm_cmplt_epi32(whole, simde_mm_set1_epi32(-1)),
                             simde_mm_cmpgt_epi32(whole, simde_mm_set1_epi32(size - 1)));
}

// One pixel sampled tiled or with black outside.
void SampleOne(const SourceImage& source, float u, float v, bool tiled, uint32_t* out) {
    if (tiled) {
        BilinearTiled(source, u, v, out);
    } else {
        BilinearOrBlack(source, u, v, out);
    }
}

// Four pixels at once: positions and splits in vector lanes. When all four
// have their neighbours inside, tiling changes nothing and they are blended
// straight from their splits; untiled, four that see only black are black.
void SampleFour(const SourceImage& source, simde__m128 u, simde__m128 v, bool tiled, uint32_t* out) {
    const FourSplits x = SplitFour(u);
    const FourSplits y = SplitFour(v);
    if (simde_mm_movemask_ps(simde_mm_castsi128_ps(InsideLanes(source, x, y))) != 15) {
        const simde__m128i near = simde_mm_and_si128(x.near, y.near);
        const simde__m128i black = simde_mm_or_si128(
            simde_mm_andnot_si128(near, simde_mm_set1_epi32(-1)),
            simde_mm_or_si128(BeyondEdges(x.whole, source.width), BeyondEdges(y.whole, source.height)));
        if (!tiled && simde_mm_movemask_ps(simde_mm_castsi128_ps(black)) == 15) {
            for (int k = 0; k < 4; ++k) StoreColour(out + k, 0);
            return;
        }
        alignas(16) float us[4];
        alignas(16) float vs[4];
        simde_mm_store_ps(us, u);
        simde_mm_store_ps(vs, v);
        for (int k = 0; k < 4; ++k) SampleOne(source, us[k], vs[k], tiled, out + k);
        return;
    }
    const FourInside four(x, y);
    for (int k = 0; k < 4; k += 2) {
        const uint64_t pair = BlendPair(four.At(source, k), four.At(source, k + 1));
        StoreColour(out + k, static_cast<uint32_t>(pair));
        StoreColour(out + k + 1, static_cast<uint32_t>(pair >> 32));
    }
}

// Single-precision positions of four pixels from their exact doubles.
simde__m128 ToSingle(simde__m128d first, simde__m128d second) {
    return simde_mm_movelh_ps(simde_mm_cvtpd_ps(first), simde_mm_cvtpd_ps(second));
}

// Rotation positions as double sums along each row, four pixels at a time;
// every sum is exact by IsExactInDouble, whatever order it is formed in.
void RotateExactly(Engine& e, RotationFactors f, float cx, float cy) {
    const SourceImage source(e);
    const int32_t width = source.width;
    const double cosK = f.cosK;
    const double sinK = f.sinK;
    const simde__m128d stepU = simde_mm_set1_pd(4 * cosK);
    const simde__m128d stepV = simde_mm_set1_pd(4 * sinK);
    ParallelRows(e, source.height, width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const double dy = y - static_cast<double>(cy);
            double u = -static_cast<double>(cx) * cosK - dy * sinK + cx;
            double v = dy * cosK - static_cast<double>(cx) * sinK + cy;
            uint32_t* out = e.pixelRow(e.canvas, y);
            int32_t x = 0;
            if (width >= 4) {
                simde__m128d u01 = simde_mm_set_pd(u + cosK, u);
                simde__m128d u23 = simde_mm_set_pd(u + 3 * cosK, u + 2 * cosK);
                simde__m128d v01 = simde_mm_set_pd(v + sinK, v);
                simde__m128d v23 = simde_mm_set_pd(v + 3 * sinK, v + 2 * sinK);
                for (; x + 4 <= width; x += 4) {
                    SampleFour(source, ToSingle(u01, u23), ToSingle(v01, v23), false, out + x);
                    u01 = simde_mm_add_pd(u01, stepU);
                    u23 = simde_mm_add_pd(u23, stepU);
                    v01 = simde_mm_add_pd(v01, stepV);
                    v23 = simde_mm_add_pd(v23, stepV);
                }
                u = simde_mm_cvtsd_f64(u01);
                v = simde_mm_cvtsd_f64(v01);
            }
            for (; x < width; ++x, u += cosK, v += sinK) {
                BilinearOrBlack(source, static_cast<float>(u), static_cast<float>(v), out + x);
            }
        }
    });
}

// u = dx cosK - dy sinK + cx and v = dy cosK + dx sinK + cy in extended
// precision; the products of one column or one row are the same for every
// pixel in it, so they are formed once.
void RotateInExtendedPrecision(Engine& e, RotationFactors f, float cx, float cy) {
    const SourceImage source(e);
    std::vector<long double> acrossCos(static_cast<size_t>(source.width));
    std::vector<long double> acrossSin(static_cast<size_t>(source.width));
    for (int32_t x = 0; x < source.width; ++x) {
        const long double dx = static_cast<long double>(x) - cx;
        acrossCos[x] = dx * f.cosK;
        acrossSin[x] = dx * f.sinK;
    }
    ParallelRows(e, source.height, source.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const long double dy = static_cast<long double>(y) - cy;
            const long double downSin = dy * f.sinK;
            const long double downCos = dy * f.cosK;
            uint32_t* out = e.pixelRow(e.canvas, y);
            for (int32_t x = 0; x < source.width; ++x) {
                const float u = static_cast<float>(acrossCos[x] - downSin + cx);
                const float v = static_cast<float>(downCos + acrossSin[x] + cy);
                BilinearOrBlack(source, u, v, out + x);
            }
        }
    });
}

// Four successive columns from x, as doubles.
simde__m128d ColumnsFrom(int32_t x) { return simde_mm_set_pd(x + 1.0, x); }

// 0, step, step + step, ...: the running single-precision sums a shear adds
// up row by row or column by column, summed in order before the rows are
// shared out among the workers.
std::vector<float> RunningSums(int32_t count, float step) {
    std::vector<float> sums(static_cast<size_t>(count));
    float sum = 0;
    for (float& s : sums) {
        s = sum;
        sum += step;
    }
    return sums;
}

// Row y sampled at (x - s, y), s growing by the slope from row to row.
void ShearRows(Engine& e, float slope, bool tiled) {
    const SourceImage source(e);
    const std::vector<float> shifts = RunningSums(source.height, slope);
    ParallelRows(e, source.height, source.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const float s = shifts[y];
            uint32_t* out = e.pixelRow(e.canvas, y);
            const float v = static_cast<float>(y);
            const simde__m128d shift = simde_mm_set1_pd(s);
            int32_t x = 0;
            for (; x + 4 <= source.width; x += 4) {
                const simde__m128 u =
                    ToSingle(simde_mm_sub_pd(ColumnsFrom(x), shift), simde_mm_sub_pd(ColumnsFrom(x + 2), shift));
                SampleFour(source, u, simde_mm_set1_ps(v), tiled, out + x);
            }
            for (; x < source.width; ++x) {
                SampleOne(source, static_cast<float>(x - static_cast<double>(s)), v, tiled, out + x);
            }
        }
    });
}

// Column x is sampled at (x, y - t) with t the running sum of x slopes. The
// offsets are summed column by column first, then the canvas is filled row
// by row; each pixel depends only on its own position and offset.
void ShearColumns(Engine& e, float slope, bool tiled) {
    const SourceImage source(e);
    const std::vector<float> offsets = RunningSums(source.width, slope);
    ParallelRows(e, source.height, source.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint32_t* out = e.pixelRow(e.canvas, y);
            const simde__m128d row = simde_mm_set1_pd(y);
            int32_t x = 0;
            for (; x + 4 <= source.width; x += 4) {
                const simde__m128 u = simde_mm_cvtepi32_ps(simde_mm_setr_epi32(x, x + 1, x + 2, x + 3));
                const simde__m128d down01 = simde_mm_sub_pd(row, simde_mm_set_pd(offsets[x + 1], offsets[x]));
                const simde__m128d down23 = simde_mm_sub_pd(row, simde_mm_set_pd(offsets[x + 3], offsets[x + 2]));
                SampleFour(source, u, ToSingle(down01, down23), tiled, out + x);
            }
            for (; x < source.width; ++x) {
                SampleOne(source, static_cast<float>(x), static_cast<float>(y - static_cast<double>(offsets[x])), tiled,
                          out + x);
            }
        }
    });
}

}  // namespace

void Zoom(Engine& e, Step& step) {
    ClampDeclared(e, step, kZoomShiftX);
    ClampDeclared(e, step, kZoomShiftY);
    const int32_t percent = step.words[kZoomPercent];
    const bool bilinear = step.words[kZoomSampling] != 0;
    // The copy and, for a picture to show, its pass.
    const int64_t perPixel = percent == 0 ? 0 : bilinear ? kWorkPerBilinearPixel : 1;
    if (!PayWork(e, PassWork(e, 1 + perPixel))) return;
    CopyCanvasToScratchA(e);
    // A zoom of 0 has no picture to show: the canvas stays as it is.
    if (percent == 0) return;
    const int32_t zoomedW = TruncToInt(e.width * static_cast<double>(percent) * 0.01);
    const int32_t zoomedH = TruncToInt(e.height * static_cast<double>(percent) * 0.01);
    const int32_t shiftX = step.words[kZoomShiftX];
    const int32_t shiftY = step.words[kZoomShiftY];
    if (bilinear) {
        ZoomBilinear(e, percent, shiftX, shiftY, zoomedW, zoomedH);
    } else {
        ZoomNearest(e, percent, shiftX, shiftY, zoomedW, zoomedH);
    }
}

void Rotate(Engine& e, Step& step) {
    const RotationFactors f = FactorsOf(step.words[kRotateAngle], step.words[kRotateZoomPercent]);
    const float cx = static_cast<float>((e.width - 1) * 0.5);
    const float cy = static_cast<float>((e.height - 1) * 0.5);
    // No turn at 100 %: every pixel samples itself exactly.
    const bool turns = !(f.sinK == 0 && f.cosK == 1);
    // The copy and, for a turn, its pass.
    if (!PayWork(e, PassWork(e, turns ? 1 + kWorkPerBilinearPixel : 1))) return;
    CopyCanvasToScratchA(e);
    if (!turns) return;
    if (IsExactInDouble(f, cx, cy)) {
        RotateExactly(e, f, cx, cy);
    } else {
        RotateInExtendedPrecision(e, f, cx, cy);
    }
}

void Shear(Engine& e, Step& step) {
    ClampDeclared(e, step, kShearAcross);
    ClampDeclared(e, step, kShearDown);
    const int32_t across = step.words[kShearAcross];
    const int32_t down = step.words[kShearDown];
    // The copy, and for each shear a clearing, its pass and the next copy.
    const int64_t shears = (across != 0 ? 1 : 0) + (down != 0 ? 1 : 0);
    if (!PayWork(e, PassWork(e, 1 + shears * (2 + kWorkPerBilinearPixel)))) return;
    CopyCanvasToScratchA(e);
    // Untiled, each pass starts from a cleared canvas: fourth bytes become 0.
    const auto clearUntiled = [&e, &step] {
        if (!step.tileable) ClearImage(e, e.canvas);
    };
    if (across != 0) {
        clearUntiled();
        ShearRows(e, static_cast<float>(static_cast<double>(across) / e.height), step.tileable);
        CopyCanvasToScratchA(e);
    }
    if (down != 0) {
        clearUntiled();
        ShearColumns(e, static_cast<float>(static_cast<double>(down) / e.height), step.tileable);
    }
}

}  // namespace vyx
