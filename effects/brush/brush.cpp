#include "brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../../engine/engine.h"
#include "../../engine/workers.h"

namespace vyx {
namespace {

// The profile table the stamps were first tuned with; larger radii need
// about five entries per pixel of radius.
constexpr size_t kMinProfileEntries = 4096;

// The edge curve at distance d: 1 at the centre, 0 at the radius. The
// exponent steepens the edge as the hardness grows; hardness 1 is a disc.
float SampleEdge(float d, float rf, float exponent, bool hard) {
    if (d > rf) return 0.0f;
    if (hard) return d < rf ? 1.0f : 0.0f;
    const float p = static_cast<float>(std::pow(static_cast<double>(d) / rf, static_cast<double>(exponent)));
    if (p < 0.5f) return static_cast<float>(1.0 - 2.0 * p * p);
    return static_cast<float>(2.0 * (1.0 - p) * (1.0 - p));
}

std::vector<uint8_t> BuildProfile(int32_t radius, float hardness) {
    const float rf = static_cast<float>(radius);
    const bool hard = hardness >= 1.0f;
    const float exponent = hard ? 0.0f : static_cast<float>(0.5 / (1.0 - hardness));

    // Five samples a fifth of a pixel apart, averaged as they slide outward.
    float slot[5];
    float sum = 0.0f;
    float d = 0.0f;
    for (int i = 0; i < 5; ++i) {
        d = static_cast<float>(std::fabs((i + 0.5) * 0.2 - 0.5));
        slot[i] = SampleEdge(d, rf, exponent, hard);
        sum = static_cast<float>(static_cast<double>(sum) + slot[i]);
    }

    // Float drift may leave a residue in the sum; the end of the table then
    // stops the walk, past every entry the mask reads (index 5R at most).
    std::vector<uint8_t> profile(std::max(kMinProfileEntries, static_cast<size_t>(radius) * 5 + 64), 0);
    for (size_t n = 0; n < profile.size(); ++n) {
        if (d >= rf && sum <= 0.00001) break;
        float& s = slot[n % 5];
        sum = static_cast<float>(static_cast<double>(sum) - s);
        s = SampleEdge(d, rf, exponent, hard);
        sum = static_cast<float>(static_cast<double>(sum) + s);
        profile[n] = static_cast<uint8_t>(static_cast<int32_t>(std::floor(sum * 51.0 + 0.5)));
        d = static_cast<float>(static_cast<double>(d) + 0.2);
    }
    return profile;
}

void BuildMask(BrushTip& tip) {
    const int32_t r0 = tip.radius;
    const int32_t side = 2 * r0;
    const double rf = static_cast<float>(r0);
    tip.mask.assign(static_cast<size_t>(side) * side, 255);
    tip.spans.assign(side, MaskSpan{});
    for (int32_t r = 0; r < side; ++r) {
        const int32_t dy = r - r0;
        uint8_t* row = tip.mask.data() + static_cast<size_t>(r) * side;
        MaskSpan& span = tip.spans[r];
        for (int32_t c = 0; c < side; ++c) {
            const int32_t dx = c - r0;
            const double dist = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (dist >= rf) continue;
            row[c] = static_cast<uint8_t>(255 - tip.profile[static_cast<size_t>(std::floor(dist * 5 + 0.5))]);
            if (row[c] == 255) continue;
            if (span.begin == span.end) span.begin = c;
            span.end = c + 1;
        }
    }
}

// Pixels faded at once: the mask entries and paint of a chunk are laid out
// per byte, so the fade runs over plain byte arrays the compiler turns into
// 16-byte vector steps.
constexpr int64_t kFadeChunk = 16;

// The paint repeated over a chunk, one pixel's four bytes after another.
struct PaintBytes {
    explicit PaintBytes(const Paint& p) {
        for (int64_t i = 0; i < kFadeChunk; ++i) {
            bytes[4 * i] = p.blue;
            bytes[4 * i + 1] = p.green;
            bytes[4 * i + 2] = p.red;
            bytes[4 * i + 3] = 0;
        }
    }
    alignas(16) uint8_t bytes[4 * kFadeChunk];
};

// A chunk of pixels, each byte by its own entry: the fourth byte of each
// pixel gets 255, which gives back its old value exactly.
void FadeChunk(uint8_t* __restrict px, const uint8_t* __restrict mask, const PaintBytes& paint) {
    alignas(16) uint8_t m[4 * kFadeChunk];
    for (int64_t i = 0; i < kFadeChunk; ++i) {
        const uint32_t entry = mask[i] * 0x010101u | 0xFF000000u;
        std::memcpy(m + 4 * i, &entry, 4);
    }
    for (int64_t j = 0; j < 4 * kFadeChunk; ++j) px[j] = FadeChannel(paint.bytes[j], px[j], m[j]);
}

// Fades `count` pixels from px on, each by its own mask entry; the fourth
// byte of each pixel stays.
void FadeSpanToPaint(uint8_t* px, const uint8_t* mask, int64_t count, const PaintBytes& paint) {
    int64_t i = 0;
    for (; i + kFadeChunk <= count; i += kFadeChunk) FadeChunk(px + 4 * i, mask + i, paint);
    for (; i < count; ++i) {
        for (int64_t k = 0; k < 3; ++k) px[4 * i + k] = FadeChannel(paint.bytes[k], px[4 * i + k], mask[i]);
    }
}

inline void SetPaint(uint8_t* px, const Paint& p) {
    px[0] = p.blue;
    px[1] = p.green;
    px[2] = p.red;
}

// The stamp of a tip of radius 1 or less: one pixel, one unit of work.
template <bool Wrap>
inline void StampPixel(Brush& b, int32_t x, int32_t y) {
    if (b.Exhausted()) return;
    Engine& e = b.e;
    b.workLeft -= 1;
    if constexpr (Wrap) {
        x = WrapCoordinate(x, e.width);
        y = WrapCoordinate(y, e.height);
    } else if (x < 0 || x >= e.width || y < 0 || y >= e.height) {
        return;
    }
    SetPaint(e.scratchA + e.rowOffset[y] + x * 4, b.paint);
}

// The stamp of a masked tip (radius above 1).
template <bool Wrap>
void StampMask(Brush& b, int32_t x, int32_t y) {
    const BrushTip& tip = *b.tip;
    if (b.Exhausted()) return;
    Engine& e = b.e;
    const int32_t width = e.width;
    const int32_t height = e.height;

    const int32_t radius = tip.radius;
    const int32_t side = 2 * radius;
    const int64_t left = int64_t{x} - radius;  // image column of mask column 0
    // A clipped stamp visits only the mask rows over the image: one far
    // outside costs nothing, however large the brush. A row visited whose
    // span misses the image is work too.
    int64_t firstRow = 0;
    int64_t endRow = side;
    if constexpr (!Wrap) {
        firstRow = std::max<int64_t>(0, int64_t{radius} - y);
        endRow = std::min<int64_t>(side, int64_t{height} - y + radius);
    }
    int64_t work = 1;
    const PaintBytes paint(b.paint);
    for (int64_t r = firstRow; r < endRow; ++r) {
        int64_t py = int64_t{y} - radius + r;
        if constexpr (Wrap) py = WrapCoordinate(py, height);
        int64_t begin = tip.spans[r].begin;
        int64_t end = tip.spans[r].end;
        if constexpr (!Wrap) {
            begin = std::max(begin, -left);
            end = std::min(end, width - left);
        }
        if (begin >= end) {
            ++work;
            continue;
        }
        work += end - begin;

        uint8_t* row = e.scratchA + e.rowOffset[py];
        const uint8_t* mask = tip.mask.data() + static_cast<size_t>(r) * side;
        int64_t px = Wrap ? WrapCoordinate(left + begin, width) : left + begin;
        // A wrapped span runs on from column 0 each time it passes the right edge.
        for (int64_t c = begin; c < end;) {
            const int64_t n = std::min(end - c, width - px);
            FadeSpanToPaint(row + px * 4, mask + c, n, paint);
            c += n;
            px = 0;
        }
    }
    b.workLeft -= work;
}

// Single-pixel tips, the common case of long walks and outlines, stamp
// inline; only masked tips pay for the full stamp's set-up.
template <bool Wrap>
inline void Stamp(Brush& b, int32_t x, int32_t y) {
    if (b.tip->radius <= 1) {
        StampPixel<Wrap>(b, x, y);
    } else {
        StampMask<Wrap>(b, x, y);
    }
}

// Bresenham walk with a doubled error term; the stamp counter runs on across
// the walk so that stamps fall every `spacing` pixels.
template <bool Wrap>
void WalkLine(Brush& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int64_t ax = 2 * std::abs(int64_t{x1} - x0);
    const int64_t ay = 2 * std::abs(int64_t{y1} - y0);
    const int32_t sx = x1 >= x0 ? 1 : -1;
    const int32_t sy = y1 >= y0 ? 1 : -1;
    int32_t x = x0;
    int32_t y = y0;
    int64_t counter = int64_t{b.spacing} - 1;
    const auto stampOnSpacing = [&] {
        if (++counter != b.spacing) return;
        Stamp<Wrap>(b, x, y);
        counter = 0;
    };
    if (ax > ay) {
        int64_t err = ay - (ax >> 1);
        for (;;) {
            b.workLeft -= 1;
            if (b.Exhausted()) return;
            stampOnSpacing();
            if (x == x1) break;
            if (err >= 0) {
                y += sy;
                err -= ax;
            }
            x += sx;
            err += ay;
        }
    } else {
        int64_t err = ax - (ay >> 1);
        for (;;) {
            b.workLeft -= 1;
            if (b.Exhausted()) return;
            stampOnSpacing();
            if (y == y1) break;
            if (err >= 0) {
                x += sx;
                err -= ay;
            }
            y += sy;
            err += ax;
        }
    }
    Stamp<Wrap>(b, x, y);
}

uint8_t ShiftedLevel(int32_t draw, int32_t level) {
    // Exact: an absurdly low level gives 0, not a wrapped positive value.
    const int64_t v = int64_t{draw} + level - 255;
    return static_cast<uint8_t>(std::max<int64_t>(0, v));
}

}  // namespace

Brush::Brush(Engine& engine, const BrushTip& t, int32_t spacingWord, Paint colour)
    : e(engine),
      tip(&t),
      spacing(spacingWord),
      paint(colour),
      workLeft(engine.drawingWorkLeft),
      workGranted(workLeft) {}

Brush::~Brush() { e.drawingWorkLeft -= workGranted - workLeft; }

void Brush::NoteCut() { NoteWorkCut(e); }

BrushTip BuildBrush(int32_t radius, float hardness) {
    BrushTip tip;
    tip.radius = std::min(radius, kMaxBrushRadius);
    tip.hardness = hardness;
    // Stamps of radius 1 or less are single pixels and read no mask.
    if (tip.radius <= 1) return tip;
    tip.profile = BuildProfile(tip.radius, hardness);
    BuildMask(tip);
    return tip;
}

BrushTip BuildBrush(Engine& e, int32_t radius, float hardness) {
    const int64_t side = 2 * int64_t{std::min(radius, kMaxBrushRadius)};
    const int64_t cost = side > 2 ? side * side : 0;
    if (!PayWork(e, cost)) {
        e.drawingWorkLeft = 0;
        return BuildBrush(1, hardness);
    }
    return BuildBrush(radius, hardness);
}

float HardnessFromWord(int32_t word) {
    const uint32_t percent = std::min(static_cast<uint32_t>(word), 100u);
    return static_cast<float>(percent * 0.01);
}

float SignedHardnessFromWord(int32_t word) { return static_cast<float>(std::min(word, 100) * 0.01); }

void StampBrushWrapped(Brush& b, int32_t x, int32_t y) { Stamp<true>(b, x, y); }
void StampBrushClipped(Brush& b, int32_t x, int32_t y) { Stamp<false>(b, x, y); }
void BrushLineWrapped(Brush& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) { WalkLine<true>(b, x0, y0, x1, y1); }
void BrushLineClipped(Brush& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) { WalkLine<false>(b, x0, y0, x1, y1); }

void StampBrush(Brush& b, int32_t x, int32_t y) {
    if (b.e.tileable) {
        Stamp<true>(b, x, y);
    } else {
        Stamp<false>(b, x, y);
    }
}

void BrushLine(Brush& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (b.e.tileable) {
        BrushLineWrapped(b, x0, y0, x1, y1);
    } else {
        BrushLineClipped(b, x0, y0, x1, y1);
    }
}

template <bool Wrap>
void StampEach(Brush& b, const Point* points, int32_t count) {
    for (int32_t i = 0; i < count; ++i) Stamp<Wrap>(b, points[i].x, points[i].y);
}

void StampBrushAt(Brush& b, const Point* points, int32_t count) {
    if (b.e.tileable) {
        StampEach<true>(b, points, count);
    } else {
        StampEach<false>(b, points, count);
    }
}

template <bool Wrap>
void WalkPolyline(Brush& b, const int32_t* xs, const int32_t* ys, int32_t count) {
    for (int32_t k = 1; k < count; ++k) WalkLine<Wrap>(b, xs[k - 1], ys[k - 1], xs[k], ys[k]);
}

void BrushPolyline(Brush& b, const int32_t* xs, const int32_t* ys, int32_t count) {
    if (b.e.tileable) {
        WalkPolyline<true>(b, xs, ys, count);
    } else {
        WalkPolyline<false>(b, xs, ys, count);
    }
}

// De Casteljau in single precision, each step rounded from double. The
// samples of a block are evaluated side by side, one lane each, so the
// compiler can vectorise across them; every lane does exactly what a lone
// evaluation does.
constexpr int32_t kBezierBlock = 16;

void SampleBezier(const std::vector<Point>& controls, int32_t n, int32_t* xs, int32_t* ys) {
    if (n <= 0 || controls.empty()) return;
    const size_t m = controls.size();
    // Level by level, entry k of a coordinate's block is row k.
    std::vector<float> wx(m * kBezierBlock);
    std::vector<float> wy(m * kBezierBlock);
    double keep[kBezierBlock] = {};
    double move[kBezierBlock] = {};
    for (int32_t i0 = 0; i0 < n; i0 += kBezierBlock) {
        const int32_t lanes = std::min(kBezierBlock, n - i0);
        for (int32_t i = 0; i < lanes; ++i) {
            // A single sample sits at the start (0 / 0 otherwise).
            const float t = n > 1 ? static_cast<float>(static_cast<double>(i0 + i) / (n - 1)) : 0.0f;
            keep[i] = 1.0 - t;
            move[i] = t;
        }
        for (size_t k = 0; k < m; ++k) {
            std::fill_n(&wx[k * kBezierBlock], kBezierBlock, static_cast<float>(controls[k].x));
            std::fill_n(&wy[k * kBezierBlock], kBezierBlock, static_cast<float>(controls[k].y));
        }
        for (size_t level = m - 1; level >= 1; --level) {
            for (size_t k = 0; k < level; ++k) {
                float* __restrict x = &wx[k * kBezierBlock];
                float* __restrict y = &wy[k * kBezierBlock];
                const float* __restrict nextX = x + kBezierBlock;
                const float* __restrict nextY = y + kBezierBlock;
                for (int32_t i = 0; i < kBezierBlock; ++i) {
                    x[i] = static_cast<float>(static_cast<double>(x[i]) * keep[i] + move[i] * nextX[i]);
                    y[i] = static_cast<float>(static_cast<double>(y[i]) * keep[i] + move[i] * nextY[i]);
                }
            }
        }
        for (int32_t i = 0; i < lanes; ++i) {
            xs[i0 + i] = TruncToInt(wx[i]);
            ys[i0 + i] = TruncToInt(wy[i]);
        }
    }
}

Paint StrokeColour(Engine& e, const int32_t* words, int redWord, int fixedWord) {
    const int32_t b = RandomBelow(e, 255);
    const int32_t g = RandomBelow(e, 255);
    const int32_t r = RandomBelow(e, 255);
    if (words[fixedWord] != 0) return FixedColour(words, redWord);
    return {ShiftedLevel(b, words[redWord + 2]), ShiftedLevel(g, words[redWord + 1]), ShiftedLevel(r, words[redWord])};
}

Paint FixedColour(const int32_t* words, int redWord) {
    return {static_cast<uint8_t>(words[redWord + 2]), static_cast<uint8_t>(words[redWord + 1]),
            static_cast<uint8_t>(words[redWord])};
}

void BeginBrushEffect(Engine& e, int32_t* words, int opacityWord) {
    SetBlendFromWords(e, words, opacityWord);
    ClearImage(e, e.scratchA);
}

void FinishBrushEffect(Engine& e) { CompositeBuffer(e, e.scratchA); }

int32_t LargerSide(const Engine& e) { return std::max(e.width, e.height); }

int32_t RandomStart(Engine& e, int32_t extent, int32_t margin, int32_t back) {
    if (e.tileable) return RandomBelow(e, extent);
    const int32_t range = static_cast<int32_t>(int64_t{extent} + margin);
    return static_cast<int32_t>(int64_t{RandomBelow(e, range)} - back);
}

int32_t TruncToInt(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace vyx
