// The soft round brush and the drawing primitives shared by the brush effects.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "effects/common.h"
#include "engine/compositor.h"
#include "engine/step.h"

namespace vyx {

struct Engine;

// Radii above this are drawn at this radius: the mask grows with the square
// of the radius, and no brush that fits an image needs more.
constexpr int32_t kMaxBrushRadius = 4096;

// Moves one channel m/255 of the way from the paint back to its old value,
// rounded toward the paint: paint + (m * (old - paint)) / 255 with the
// division toward zero: the fade table's entry, in 16-bit steps the
// compiler can vectorise.
inline uint8_t FadeChannel(uint8_t paint, uint8_t old, uint8_t m) {
    const bool up = old >= paint;
    const uint16_t distance = up ? old - paint : paint - old;
    const uint16_t n = static_cast<uint16_t>(m * distance);  // at most 255 * 255
    const uint16_t q = static_cast<uint16_t>((n + 1 + (n >> 8)) >> 8);  // n / 255
    return static_cast<uint8_t>(up ? paint + q : paint - q);
}

struct Paint;
// Fades `count` pixels from px on toward the paint, each by its own mask
// entry, as FadeChannel does for bytes 0 to 2; the fourth byte stays.
void FadeSpanToPaint(uint8_t* px, const uint8_t* mask, int64_t count, const Paint& p);

// Columns [begin, end) of one mask row whose entries are below 255; outside
// them the stamp leaves pixels exactly as they are. [chunkBegin, chunkEnd)
// holds them and is widened where the row allows to whole chunks of the fade.
struct MaskSpan {
    int32_t begin = 0;
    int32_t end = 0;
    int32_t chunkBegin = 0;
    int32_t chunkEnd = 0;
};

// A brush tip: the soft edge of one radius and hardness.
struct BrushTip {
    int32_t radius = 0;
    float hardness = 0;
    // Intensity (255 = full) at n fifths of a pixel from the centre,
    // averaged over a one-pixel window.
    std::vector<uint8_t> profile;
    // 2R x 2R transparencies, row-major; entry (r, c) is offset (c - R, r - R).
    // 0 lays the paint down fully, 255 leaves the pixel unchanged.
    std::vector<uint8_t> mask;
    std::vector<MaskSpan> spans;  // one per mask row
    // The work of a stamp whose square lies wholly inside the image.
    int64_t insideWork = 0;
};

// Builds the tip of a radius word (capped at kMaxBrushRadius) and a hardness
// in 0 .. 1 (1 is a hard edge; negative values soften further). Radii of 1 or
// less stamp single pixels and get no mask.
BrushTip BuildBrush(int32_t radius, float hardness);
// The same, with the mask's entries paid from the script run's budget: huge
// tips in record after record cannot keep a run busy. A run that cannot pay
// gets a single-pixel tip and nothing left to draw with.
BrushTip BuildBrush(Engine& e, int32_t radius, float hardness);

// Hardness word in percent read as unsigned: above 100 (negative included) is 100.
float HardnessFromWord(int32_t word);
// Hardness word in percent read as signed: above 100 is 100, negatives stay.
float SignedHardnessFromWord(int32_t word);

struct Paint {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
};

// One effect run's drawing state: tip, spacing, paint, whether stamps wrap
// around the edges (the record is tileable) or clip at them, and the work it
// may still do. Draws into scratch buffer A, at once or, once DrawInBands is
// called, queued and laid down together.
struct Brush {
    Brush(Engine& engine, const BrushTip& t, int32_t spacingWord, bool wrapEdges = false);
    Brush(Engine&, BrushTip&&, int32_t, bool = false) = delete;  // the tip must outlive the brush
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    ~Brush();  // lays down what is queued and charges the work done to the script run's budget
    Engine& e;
    const BrushTip* tip;
    int32_t spacing;  // a line stamps on every n-th pixel
    Paint paint;
    const bool wrap;
    int64_t workLeft;
    const int64_t workGranted;

    // Asked before each piece of work: true when none is left, which marks
    // the run as cut short.
    bool Exhausted() {
        if (workLeft > 0) return false;
        NoteCut();
        return true;
    }
    // Counts work done outside stamps and lines (random shapes, loop steps).
    void Spend(int64_t units) { workLeft -= units; }

    // From now on masked stamps are queued, their work charged as they are
    // queued, and laid down together: each band of rows on a worker of its
    // own replays every stamp in order, clipped to its rows, so each pixel
    // sees the same stamps in the same order as when drawn at once.
    void DrawInBands() { banded_ = true; }
    // Lays down the queued stamps. Anything else that reads or writes
    // scratch A while stamps may be queued calls this first.
    void LayDown() {
        if (!queue_.empty()) LayDownQueue();
    }

    // A masked stamp, charged already, to be drawn.
    struct QueuedStamp {
        const BrushTip* tip;
        int32_t x, y;
        Paint paint;
        bool wrap;
    };
    // Draws now, or queues when drawing in bands.
    void Draw(const QueuedStamp& stamp, int64_t work);

private:
    void NoteCut();
    void LayDownQueue();
    bool banded_ = false;
    std::vector<QueuedStamp> queue_;
    int64_t queuedWork_ = 0;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// Lay the tip once centred at (x, y), wrapping around the edges or clipping at them.
void StampBrushWrapped(Brush& b, int32_t x, int32_t y);
void StampBrushClipped(Brush& b, int32_t x, int32_t y);
// Stamp every spacing-th pixel of the line and once more at its end point.
void BrushLineWrapped(Brush& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void BrushLineClipped(Brush& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The twin that the brush's wrap flag selects.
void StampBrush(Brush& b, int32_t x, int32_t y);
void BrushLine(Brush& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Runs of the same, choosing the twin once: a stamp at each point in turn,
// and lines from each point to the next.
void StampBrushAt(Brush& b, const Point* points, int32_t count);
void BrushPolyline(Brush& b, const int32_t* xs, const int32_t* ys, int32_t count);

// Samples the Bezier curve of `controls` at n evenly spread parameters from
// 0 to 1 into xs and ys (each at least n long). n <= 0 samples nothing; the
// curve needs at least one control point.
void SampleBezier(const std::vector<Point>& controls, int32_t n, int32_t* xs, int32_t* ys);

// The stroke colour rule: three draws (blue, green, red) always; with the
// fixed-colour word 0 they are shifted down by the level words, otherwise the
// level words are the colour. Level words: red, then green, then blue.
Paint StrokeColour(Engine& e, std::span<const int32_t> words, int redWord, int fixedWord);
// The level words as the colour, without draws.
Paint FixedColour(std::span<const int32_t> words, int redWord);

// The frame around every brush effect's drawing: compositor inputs from the
// four words opacity, x offset, y offset, blend mode (offsets clamped and
// written back), and a cleared scratch A. The clearing, the blend and `work`
// more (the effect's own passes) are paid first; nothing, with the buffers
// left alone, when the run cannot pay.
std::optional<Blend> BeginBrushEffect(Engine& e, Step& step, int opacityWord, int64_t work = 0);
// Blends scratch A onto the canvas.
void FinishBrushEffect(Engine& e, const Blend& blend);

// v brought into 0 .. size - 1 by whole multiples of size.
inline int32_t WrapCoordinate(int64_t v, int32_t size) {
    if (v >= 0 && v < size) return static_cast<int32_t>(v);  // most are inside: no division
    const int64_t m = v % size;
    return static_cast<int32_t>(m < 0 ? m + size : m);
}

// A random start coordinate: in 0 .. extent - 1 when the record is tileable,
// otherwise in -back .. extent + margin - back - 1, so that shapes may start
// outside the image and still enter it. Sums wrap as 32-bit values.
int32_t RandomStart(Engine& e, bool tileable, int32_t extent, int32_t margin, int32_t back);

// A tree of brush strokes: segments level by level, every parent forking
// into two children at +-45 degrees.
struct TreeSegment {
    int32_t x1, y1, x2, y2;
    int64_t angle;  // degrees
};
std::vector<TreeSegment> GrowTree(int32_t x, int32_t y, int32_t length, int64_t angle, int32_t depth,
                                  float shrink);

// Grid patterns' filled ellipse of pixel words, into scratch buffer A; its
// pixels wrap around the edges or clip at them.
void FillEllipse(Engine& e, bool wrap, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint32_t value);

}  // namespace vyx
