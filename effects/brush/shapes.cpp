// Brush strokes, circles, rectangles and curves: randomly placed shapes drawn
// with the soft brush into scratch A, then blended onto the canvas.
#include <algorithm>
#include <array>
#include <cmath>

#include "../../engine/engine.h"
#include "../common.h"
#include "../effects.h"
#include "brush.h"

namespace vyx {
namespace {

// Control points and samples fit tables of this size.
constexpr int32_t kMaxCurvePoints = 256;

// Words shared by strokes, circles and rectangles.
enum ShapeWords {
    kSeed = 3,
    kCount = 4,
    kRadius = 7,
    kRed = 8,
    kOpacity = 11,
    kFixedColour = 15,
    kHardness = 17,
    kSpacing = 18,
};

// An outline step stamps eight pixels far apart in memory, dearer than
// eight pixels of a line: it is charged as about twenty.
constexpr int64_t kWorkPerOutlineStep = 12;

void StampEightWays(Brush& b, int32_t x, int32_t y, int32_t a, int32_t c) {
    const std::array<Point, 8> points = {{{x + a, y - c}, {x - a, y - c}, {x + a, y + c}, {x - a, y + c},
                                          {x - c, y - a}, {x + c, y - a}, {x - c, y + a}, {x + c, y + a}}};
    StampBrushAt(b, points.data(), static_cast<int32_t>(points.size()));
}

// Midpoint circle; each step's eight points are stamped on every
// spacing-th step, and one further set just past the diagonal closes it.
void CircleOutline(Brush& b, int32_t x, int32_t y, int32_t r) {
    int32_t a = 0;
    int32_t c = r;
    int64_t d = int64_t{r} * r;
    int64_t t = int64_t{r} * (r - 1);
    int64_t s = 2 * int64_t{r};
    int64_t step = 0;
    int64_t counter = int64_t{b.spacing} - 1;
    if (r >= 0) {
        do {
            b.Spend(kWorkPerOutlineStep);
            if (b.Exhausted()) return;
            if (++counter == b.spacing) {
                StampEightWays(b, x, y, a, c);
                counter = 0;
            }
            ++a;
            step += 2;
            d -= step;
            if (d <= t) {
                --c;
                s -= 2;
                t -= s;
            }
        } while (a <= c);
    }
    ++a;
    d -= 2 * a;
    if (d <= t) --c;
    StampEightWays(b, x, y, a, c);
}

void FilledCircle(Brush& b, int32_t x, int32_t y, int32_t r) {
    const int64_t rr = int64_t{r} * r;
    for (int32_t j = 1 - r; j <= r - 1; ++j) {
        const int32_t half = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(rr - int64_t{j} * j))));
        BrushLine(b, x - half, y + j, x + half, y + j);
    }
}

// The frame's brush from the shape effects' words.
BrushTip ShapeTip(Engine& e, const int32_t* words, int radiusWord, int hardnessWord) {
    return BuildBrush(e, words[radiusWord], HardnessFromWord(words[hardnessWord]));
}

// Strokes, circles and rectangles share their frame: one shape per count,
// each in a colour of its own drawn first.
template <class DrawShape>
void DrawShapes(Engine& e, Step& step, DrawShape drawShape) {
    int32_t* const words = step.words.data();
    const Blend blend = BeginBrushEffect(e, step, kOpacity);
    SeedRandom(e, words[kSeed]);
    const BrushTip tip = ShapeTip(e, words, kRadius, kHardness);
    Brush brush(e, tip, words[kSpacing]);
    for (int32_t i = 0; i < words[kCount] && !brush.Exhausted(); ++i) {
        brush.Spend(kWorkPerShape);
        brush.paint = StrokeColour(e, words, kRed, kFixedColour);
        drawShape(brush);
    }
    FinishBrushEffect(e, blend);
}

}  // namespace

void BrushStrokes(Engine& e, Step& step) {
    int32_t* const words = step.words.data();
    ClampUnsignedAbove(words[5], LargerSide(e) - 1);
    const int32_t length = words[5];
    DrawShapes(e, step, [&](Brush& brush) {
        const int32_t x = RandomStart(e, e.width, length, length / 2);
        const int32_t y = RandomStart(e, e.height, length, length / 2);
        const int64_t degrees = words[16] == 0 ? RandomBelow(e, 360) + int64_t{words[6]} : words[6];
        const double a = static_cast<double>(degrees) * kRadiansPerDegree;
        BrushLine(brush, x, y, TruncToInt(x + length * std::sin(a)), TruncToInt(y + length * std::cos(a)));
    });
}

void BrushCircles(Engine& e, Step& step) {
    int32_t* const words = step.words.data();
    ClampUnsignedAbove(words[5], LargerSide(e) - 1);
    ClampUnsignedAbove(words[6], LargerSide(e) - 1);
    DrawShapes(e, step, [&](Brush& brush) {
        const int32_t x = RandomBelow(e, e.width);
        const int32_t y = RandomBelow(e, e.height);
        const int32_t r = RandomBelow(e, words[5]) + words[6];
        if (words[16] == 0) {
            CircleOutline(brush, x, y, r);
        } else {
            FilledCircle(brush, x, y, r);
        }
    });
}

void BrushRectangles(Engine& e, Step& step) {
    int32_t* const words = step.words.data();
    ClampUnsignedAbove(words[5], LargerSide(e) - 1);
    ClampUnsignedAbove(words[6], LargerSide(e) - 1);
    const int32_t w = words[5];
    const int32_t h = words[6];
    DrawShapes(e, step, [&](Brush& brush) {
        const int32_t x = RandomStart(e, e.width, w, w);
        const int32_t y = RandomStart(e, e.height, h, h);
        if (words[16] == 1) {
            for (int32_t j = 0; j < h; ++j) BrushLine(brush, x, y + j, x + w, y + j);
        } else {
            BrushLine(brush, x, y, x, y + h);
            BrushLine(brush, x, y, x + w, y);
            BrushLine(brush, x + w, y, x + w, y + h);
            BrushLine(brush, x, y + h, x + w, y + h);
        }
    });
}

void BrushCurves(Engine& e, Step& step) {
    int32_t* const words = step.words.data();
    ClampUnsignedAbove(words[7], LargerSide(e));
    const Blend blend = BeginBrushEffect(e, step, 12);
    SeedRandom(e, words[kSeed]);
    const BrushTip tip = ShapeTip(e, words, 8, 17);
    Brush brush(e, tip, words[18]);

    // Beyond the tables' sizes the curve is not defined; keep the record as written.
    const int32_t points = std::clamp(words[5], 1, kMaxCurvePoints);
    const int32_t samples = std::clamp(words[6], 1, kMaxCurvePoints);
    const int32_t stepRange = words[7];
    std::vector<Point> controls(points);
    std::array<int32_t, kMaxCurvePoints> xs{};
    std::array<int32_t, kMaxCurvePoints> ys{};
    for (int32_t i = 0; i < words[kCount] && !brush.Exhausted(); ++i) {
        // Sampling evaluates the whole control polygon once per sample.
        brush.Spend(kWorkPerShape + int64_t{samples} * points * points / 2);
        brush.paint = StrokeColour(e, words, 9, 16);
        int32_t x = RandomBelow(e, e.width);
        int32_t y = RandomBelow(e, e.height);
        RandomBelow(e, points);  // two draws that only advance the generator
        RandomBelow(e, points);
        for (Point& p : controls) {
            p = {x, y};
            // 32-bit sums: a walk of 256 big steps on a huge image wraps.
            x = static_cast<int32_t>(int64_t{x} + RandomBelow(e, stepRange) - stepRange / 2);
            y = static_cast<int32_t>(int64_t{y} + RandomBelow(e, stepRange) - stepRange / 2);
        }
        SampleBezier(controls, samples, xs.data(), ys.data());
        BrushPolyline(brush, xs.data(), ys.data(), samples);
    }
    FinishBrushEffect(e, blend);
}

}  // namespace vyx
