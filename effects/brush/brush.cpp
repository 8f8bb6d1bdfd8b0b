#include "brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "../../engine/engine.h"
#include "../../engine/workers.h"

namespace vyx {
namespace {

// A mask row that fades pixels costs this much besides its pixels: its
// bounds, its call, and the whole chunk of the fade it is rounded up to.
// The fade works on chunks of kFadeChunk pixels, and a span's rest short of
// a whole chunk goes through a copy, which costs more: small brushes are
// mostly rests.
constexpr int64_t kWorkPerFadedRow = 12;
constexpr int64_t kFadeChunk = 16;
constexpr int64_t kWorkPerFadeRest = 24;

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

// The fade works on chunks of 16 pixels and copies a shorter rest; a span
// widened over entries of 255, which leave their pixels alone, to whole
// chunks within its mask row needs no copy.
void WidenToChunks(MaskSpan& span, int32_t side) {
    constexpr int32_t kChunk = 16;
    const int32_t chunked = (span.end - span.begin + kChunk - 1) / kChunk * kChunk;
    span.chunkBegin = span.begin;
    span.chunkEnd = span.end;
    if (chunked > side) return;
    span.chunkEnd = std::min(side, span.begin + chunked);
    span.chunkBegin = span.chunkEnd - chunked;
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
        WidenToChunks(span, side);
    }
    tip.insideWork = 1;
    for (const MaskSpan& span : tip.spans) {
        if (span.begin >= span.end) {
            ++tip.insideWork;
            continue;
        }
        tip.insideWork += kWorkPerFadedRow + span.end - span.begin;
        if ((span.chunkEnd - span.chunkBegin) % kFadeChunk != 0) tip.insideWork += kWorkPerFadeRest;
    }
}

// The fade of a span runs on 16 bytes at a time (four pixels) in the
// compiler's generic vectors, which become SSE2 or NEON instructions; the
// shuffles are the form GCC and Clang both take.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Words8 = uint16_t __attribute__((vector_size(16)));

Words8 LowWords(Bytes16 v) {
    return reinterpret_cast<Words8>(
        __builtin_shufflevector(v, Bytes16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}
Words8 HighWords(Bytes16 v) {
    return reinterpret_cast<Words8>(
        __builtin_shufflevector(v, Bytes16{}, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
}
// Words below 256 back to bytes.
Bytes16 NarrowWords(Words8 low, Words8 high) {
    return __builtin_shufflevector(reinterpret_cast<Bytes16>(low), reinterpret_cast<Bytes16>(high), 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}
// n / 255 for n up to 255 * 255, as in FadeChannel.
Words8 DividedBy255(Words8 n) { return (n + 1 + (n >> 8)) >> 8; }

// FadeChannel on 16 bytes: the distance from the paint shrinks by m / 255,
// and the sign goes back on as a conditional negation (q ^ s) - s.
Bytes16 FadeBytes(Bytes16 old, Bytes16 paint, Bytes16 m) {
    const Bytes16 high = old > paint ? old : paint;
    const Bytes16 low = old > paint ? paint : old;
    const Bytes16 distance = high - low;
    const Bytes16 q = NarrowWords(DividedBy255(LowWords(distance) * LowWords(m)),
                                  DividedBy255(HighWords(distance) * HighWords(m)));
    const Bytes16 below = ~reinterpret_cast<Bytes16>(high == old);  // all ones where old < paint
    return paint + ((q ^ below) - below);
}

// Sixteen mask entries as four vectors of pixels, each entry m as the bytes
// m, m, m, 255: the fourth byte's 255 gives back its old value exactly.
void SpreadMask(Bytes16 m, Bytes16 out[4]) {
    const Bytes16 fourth{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    const Bytes16 low = __builtin_shufflevector(m, m, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const Bytes16 high = __builtin_shufflevector(m, m, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    out[0] = __builtin_shufflevector(low, low, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23) | fourth;
    out[1] = __builtin_shufflevector(low, low, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31) | fourth;
    out[2] = __builtin_shufflevector(high, high, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23) | fourth;
    out[3] = __builtin_shufflevector(high, high, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31) | fourth;
}

using Halves = uint64_t __attribute__((vector_size(16)));

// Sixteen pixels at px, faded by sixteen mask entries. Pixels that already
// hold the paint keep it whatever the mask; along a stroke most of them do
// after the first few stamps, so a chunk of such pixels is left at once.
void FadeSixteen(uint8_t* px, const uint8_t* mask, const Bytes16& paint) {
    const Bytes16 colour{255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0};
    Bytes16 old[4];
    std::memcpy(old, px, sizeof old);
    const Halves off = reinterpret_cast<Halves>(((old[0] ^ paint) | (old[1] ^ paint) | (old[2] ^ paint) |
                                                 (old[3] ^ paint)) & colour);
    if ((off[0] | off[1]) == 0) return;
    Bytes16 m;
    std::memcpy(&m, mask, sizeof m);
    Bytes16 spread[4];
    SpreadMask(m, spread);
    for (int k = 0; k < 4; ++k) old[k] = FadeBytes(old[k], paint, spread[k]);
    std::memcpy(px, old, sizeof old);
}

}  // namespace

void FadeSpanToPaint(uint8_t* px, const uint8_t* mask, int64_t count, const Paint& p) {
    const Bytes16 paint{p.blue, p.green, p.red, 0, p.blue, p.green, p.red, 0,
                        p.blue, p.green, p.red, 0, p.blue, p.green, p.red, 0};
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) FadeSixteen(px + 4 * i, mask + i, paint);
    if (i == count) return;
    // The last few go through a copy, their mask padded with 255, which
    // leaves the padding pixels as they are.
    const int64_t rest = count - i;
    uint8_t pixels[64] = {};
    uint8_t entries[16];
    std::memset(entries, 255, sizeof entries);
    std::memcpy(pixels, px + 4 * i, 4 * rest);
    std::memcpy(entries, mask + i, rest);
    FadeSixteen(pixels, entries, paint);
    std::memcpy(px + 4 * i, pixels, 4 * rest);
}

namespace {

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
    b.LayDown();  // a pixel goes down at once, after the stamps queued before it
    if constexpr (Wrap) {
        x = WrapCoordinate(x, e.width);
        y = WrapCoordinate(y, e.height);
    } else if (x < 0 || x >= e.width || y < 0 || y >= e.height) {
        return;
    }
    SetPaint(e.scratchA + e.rowOffset[y] + x * 4, b.paint);
}

// The work of a masked stamp at (x, y): one unit, and for each mask row
// visited (a clipped stamp visits only those over the image) one unit when
// its span misses the image, else the span's pixels and the row's cost. It
// depends on where the stamp lies, never on the pixels under it.
// A mask row's span in mask columns, cut to the image when the stamp is
// clipped (a wrapped one keeps it whole). `left` is the image column of
// mask column 0.
struct SpanColumns {
    int64_t begin, end, fadeBegin, fadeEnd;
};
template <bool Wrap>
SpanColumns ClipSpan(const MaskSpan& span, int64_t left, int64_t width) {
    if constexpr (Wrap) return {span.begin, span.end, span.chunkBegin, span.chunkEnd};
    return {std::max<int64_t>(span.begin, -left), std::min<int64_t>(span.end, width - left),
            std::max<int64_t>(span.chunkBegin, -left), std::min<int64_t>(span.chunkEnd, width - left)};
}

template <bool Wrap>
int64_t MaskStampWork(const BrushTip& tip, int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t radius = tip.radius;
    const int32_t side = 2 * radius;
    const int64_t left = int64_t{x} - radius;  // image column of mask column 0
    const bool rowsInside = Wrap || (int64_t{y} - radius >= 0 && int64_t{y} + radius <= height);
    if (rowsInside && left >= 0 && left + side <= width) return tip.insideWork;
    int64_t firstRow = 0;
    int64_t endRow = side;
    if constexpr (!Wrap) {
        firstRow = std::max<int64_t>(0, int64_t{radius} - y);
        endRow = std::min<int64_t>(side, int64_t{height} - y + radius);
    }
    int64_t work = 1;
    for (int64_t r = firstRow; r < endRow; ++r) {
        const auto [begin, end, fadeBegin, fadeEnd] = ClipSpan<Wrap>(tip.spans[r], left, width);
        if (begin >= end) {
            ++work;
            continue;
        }
        work += kWorkPerFadedRow + end - begin;
        // A wrapped span is faded in pieces split at the right edge.
        int64_t px = Wrap ? WrapCoordinate(left + fadeBegin, width) : left + fadeBegin;
        for (int64_t c = fadeBegin; c < fadeEnd;) {
            const int64_t n = std::min(fadeEnd - c, width - px);
            if (n % kFadeChunk != 0) work += kWorkPerFadeRest;
            c += n;
            px = 0;
        }
    }
    return work;
}

// Fades the mask rows of a stamp that land on image rows [bandBegin,
// bandEnd), rows top first and each row left to right, as a stamp drawn at
// once does: a band sees exactly the fades the whole stamp gives its rows.
template <bool Wrap>
void FadeMaskRows(Engine& e, const Brush::QueuedStamp& s, int32_t bandBegin, int32_t bandEnd) {
    const BrushTip& tip = *s.tip;
    const int32_t width = e.width;
    const int32_t radius = tip.radius;
    const int32_t side = 2 * radius;
    const int64_t left = int64_t{s.x} - radius;
    const int64_t top = int64_t{s.y} - radius;  // image row of mask row 0
    int64_t firstRow = 0;
    int64_t endRow = side;
    if constexpr (!Wrap) {
        firstRow = std::max<int64_t>(0, bandBegin - top);
        endRow = std::min<int64_t>(side, bandEnd - top);
    }
    // Wrapped rows run on from row 0 each time they pass the bottom edge.
    int64_t py = Wrap ? WrapCoordinate(top, e.height) : top + firstRow;
    for (int64_t r = firstRow; r < endRow; ++r, ++py) {
        if constexpr (Wrap) {
            if (py == e.height) py = 0;
            if (py < bandBegin || py >= bandEnd) continue;
        }
        const auto [begin, end, fadeBegin, fadeEnd] = ClipSpan<Wrap>(tip.spans[r], left, width);
        if (begin >= end) continue;
        uint8_t* row = e.scratchA + e.rowOffset[py];
        const uint8_t* mask = tip.mask.data() + static_cast<size_t>(r) * side;
        int64_t px = Wrap ? WrapCoordinate(left + fadeBegin, width) : left + fadeBegin;
        // A wrapped span runs on from column 0 each time it passes the right edge.
        for (int64_t c = fadeBegin; c < fadeEnd;) {
            const int64_t n = std::min(fadeEnd - c, width - px);
            FadeSpanToPaint(row + px * 4, mask + c, n, s.paint);
            c += n;
            px = 0;
        }
    }
}

void FadeStampRows(Engine& e, const Brush::QueuedStamp& s, int32_t bandBegin, int32_t bandEnd) {
    if (s.wrap) {
        FadeMaskRows<true>(e, s, bandBegin, bandEnd);
    } else {
        FadeMaskRows<false>(e, s, bandBegin, bandEnd);
    }
}

// The stamp of a masked tip (radius above 1).
template <bool Wrap>
void StampMask(Brush& b, int32_t x, int32_t y) {
    if (b.Exhausted()) return;
    const int64_t work = MaskStampWork<Wrap>(*b.tip, x, y, b.e.width, b.e.height);
    b.workLeft -= work;
    b.Draw({b.tip, x, y, b.paint, Wrap}, work);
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

}  // namespace

Brush::Brush(Engine& engine, const BrushTip& t, int32_t spacingWord, bool wrapEdges)
    : e(engine),
      tip(&t),
      spacing(spacingWord),
      wrap(wrapEdges),
      workLeft(engine.drawingWorkLeft),
      workGranted(workLeft) {}

Brush::~Brush() {
    // While a failure unwinds, the run's image is thrown away: laying the
    // queue down then could only throw again, out of a destructor.
    if (std::uncaught_exceptions() == 0) LayDown();
    e.drawingWorkLeft -= workGranted - workLeft;
}

// A queue this long, or of this much work, is laid down: enough work that
// handing it to the workers pays, little enough memory to stay in cache.
constexpr size_t kMaxQueuedStamps = 4096;
constexpr int64_t kMaxQueuedWork = int64_t{1} << 22;

void Brush::Draw(const QueuedStamp& stamp, int64_t work) {
    if (!banded_) {
        FadeStampRows(e, stamp, 0, e.height);
        return;
    }
    queue_.push_back(stamp);
    queuedWork_ += work;
    if (queue_.size() >= kMaxQueuedStamps || queuedWork_ >= kMaxQueuedWork) LayDown();
}

void Brush::LayDownQueue() {
    ParallelRows(e, e.height, queuedWork_ / e.height + 1, [this](int32_t begin, int32_t end) {
        for (const QueuedStamp& s : queue_) FadeStampRows(e, s, begin, end);
    });
    queue_.clear();
    queuedWork_ = 0;
}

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
    if (b.wrap) {
        Stamp<true>(b, x, y);
    } else {
        Stamp<false>(b, x, y);
    }
}

void BrushLine(Brush& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (b.wrap) {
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
    if (b.wrap) {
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
    if (b.wrap) {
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

Paint StrokeColour(Engine& e, std::span<const int32_t> words, int redWord, int fixedWord) {
    const int32_t b = RandomBelow(e, 255);
    const int32_t g = RandomBelow(e, 255);
    const int32_t r = RandomBelow(e, 255);
    if (words[fixedWord] != 0) return FixedColour(words, redWord);
    return {ShiftedLevel(b, words[redWord + 2]), ShiftedLevel(g, words[redWord + 1]), ShiftedLevel(r, words[redWord])};
}

Paint FixedColour(std::span<const int32_t> words, int redWord) {
    return {static_cast<uint8_t>(words[redWord + 2]), static_cast<uint8_t>(words[redWord + 1]),
            static_cast<uint8_t>(words[redWord])};
}

std::optional<Blend> BeginBrushEffect(Engine& e, Step& step, int opacityWord, int64_t work) {
    const Blend blend = BlendFromWords(e, step, opacityWord);
    if (!PayWork(e, PassWork(e, 1) + BlendWork(e, blend) + work)) return std::nullopt;
    ClearImage(e, e.scratchA);
    return blend;
}

void FinishBrushEffect(Engine& e, const Blend& blend) { CompositeOntoCanvas(e, blend, e.scratchA); }

int32_t RandomStart(Engine& e, bool tileable, int32_t extent, int32_t margin, int32_t back) {
    if (tileable) return RandomBelow(e, extent);
    const int32_t range = static_cast<int32_t>(int64_t{extent} + margin);
    return static_cast<int32_t>(int64_t{RandomBelow(e, range)} - back);
}

}  // namespace vyx
