// Brush strokes, circles, rectangles and curves: randomly placed shapes drawn
// with the soft brush into scratch A, then blended onto the canvas.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "../../engine/engine.h"
#include "../common.h"
#include "shapes_kinds.h"
#include "brush.h"

namespace vyx {
namespace {

// Control points and samples fit tables of this size.
constexpr int32_t kMaxCurvePoints = 256;

// Words all four shape effects share.
constexpr const KindDeclaration* kShapeKinds[] = {&kinds::kBrushStrokes, &kinds::kBrushCircles,
                                                  &kinds::kBrushRectangles, &kinds::kBrushCurves};
enum ShapeWords {
    kSeed = WordIndex(kShapeKinds, "seed"),
    kCount = WordIndex(kShapeKinds, "count"),
    kHardness = WordIndex(kShapeKinds, "hardness"),
    kSpacing = WordIndex(kShapeKinds, "spacing"),
};

// Strokes, circles and rectangles: words 7 .. 15 alike, 5, 6 and 16 their own.
constexpr const KindDeclaration* kPlainShapeKinds[] = {&kinds::kBrushStrokes, &kinds::kBrushCircles,
                                                       &kinds::kBrushRectangles};
enum PlainShapeWords {
    kRadius = WordIndex(kPlainShapeKinds, "radius"),
    kRed = WordIndex(kPlainShapeKinds, "red"),
    kOpacity = WordIndex(kPlainShapeKinds, "opacity"),
    kFixedColour = WordIndex(kPlainShapeKinds, "fixed-colour"),
};
enum StrokeWords {
    kStrokeLength = WordIndex(kinds::kBrushStrokes, "length"),
    kStrokeAngle = WordIndex(kinds::kBrushStrokes, "angle"),
    kFixedAngle = WordIndex(kinds::kBrushStrokes, "fixed-angle"),
};
enum CircleWords {
    kRadiusRange = WordIndex(kinds::kBrushCircles, "radius-range"),
    kBaseRadius = WordIndex(kinds::kBrushCircles, "base-radius"),
    kCircleFilled = WordIndex(kinds::kBrushCircles, "filled"),
};
enum RectangleWords {
    kRectangleWidth = WordIndex(kinds::kBrushRectangles, "width"),
    kRectangleHeight = WordIndex(kinds::kBrushRectangles, "height"),
    kRectangleFilled = WordIndex(kinds::kBrushRectangles, "filled"),
};

// Curves have their step range at word 7, which moves the brush and colour words one on.
enum CurveWords {
    kControlPoints = WordIndex(kinds::kBrushCurves, "points"),
    kSamples = WordIndex(kinds::kBrushCurves, "samples"),
    kStepRange = WordIndex(kinds::kBrushCurves, "step"),
    kCurveRadius = WordIndex(kinds::kBrushCurves, "radius"),
    kCurveRed = WordIndex(kinds::kBrushCurves, "red"),
    kCurveOpacity = WordIndex(kinds::kBrushCurves, "opacity"),
    kCurveFixedColour = WordIndex(kinds::kBrushCurves, "fixed-colour"),
};

// Where a shape effect keeps its brush and colour words.
struct ShapeLayout {
    int radius, red, opacity, fixedColour;
};
constexpr ShapeLayout kPlainShape{kRadius, kRed, kOpacity, kFixedColour};
constexpr ShapeLayout kCurve{kCurveRadius, kCurveRed, kCurveOpacity, kCurveFixedColour};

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

// The shape effects share their frame: one shape per count, each in a
// colour of its own drawn first, paying `workPerShape` before its colour.
template <class DrawShape>
void DrawShapes(Engine& e, Step& step, const ShapeLayout& layout, int64_t workPerShape, DrawShape drawShape) {
    const auto blend = BeginBrushEffect(e, step, layout.opacity);
    if (!blend) return;
    const std::span<const int32_t> words = step.words;
    SeedRandom(e, words[kSeed]);
    const BrushTip tip = BuildBrush(e, words[layout.radius], HardnessFromWord(words[kHardness]));
    Brush brush(e, tip, words[kSpacing], step.tileable);
    brush.DrawInBands();
    for (int32_t i = 0; i < words[kCount] && !brush.Exhausted(); ++i) {
        brush.Spend(workPerShape);
        brush.paint = StrokeColour(e, words, layout.red, layout.fixedColour);
        drawShape(brush);
    }
    brush.LayDown();
    FinishBrushEffect(e, *blend);
}

}  // namespace

void BrushStrokes(Engine& e, Step& step) {
    ClampDeclared(e, step, kStrokeLength);
    const int32_t length = step.words[kStrokeLength];
    const int32_t angle = step.words[kStrokeAngle];
    const bool fixedAngle = step.words[kFixedAngle] != 0;
    DrawShapes(e, step, kPlainShape, kWorkPerShape, [&](Brush& brush) {
        const int32_t x = RandomStart(e, step.tileable, e.width, length, length / 2);
        const int32_t y = RandomStart(e, step.tileable, e.height, length, length / 2);
        const int64_t degrees = fixedAngle ? angle : RandomBelow(e, 360) + int64_t{angle};
        const double a = static_cast<double>(degrees) * kRadiansPerDegree;
        BrushLine(brush, x, y, TruncToInt(x + length * std::sin(a)), TruncToInt(y + length * std::cos(a)));
    });
}

void BrushCircles(Engine& e, Step& step) {
    ClampDeclared(e, step, kRadiusRange);
    ClampDeclared(e, step, kBaseRadius);
    const int32_t range = step.words[kRadiusRange];
    const int32_t base = step.words[kBaseRadius];
    const bool filled = step.words[kCircleFilled] != 0;
    DrawShapes(e, step, kPlainShape, kWorkPerShape, [&](Brush& brush) {
        const int32_t x = RandomBelow(e, e.width);
        const int32_t y = RandomBelow(e, e.height);
        const int32_t r = RandomBelow(e, range) + base;
        if (filled) {
            FilledCircle(brush, x, y, r);
        } else {
            CircleOutline(brush, x, y, r);
        }
    });
}

void BrushRectangles(Engine& e, Step& step) {
    ClampDeclared(e, step, kRectangleWidth);
    ClampDeclared(e, step, kRectangleHeight);
    const int32_t w = step.words[kRectangleWidth];
    const int32_t h = step.words[kRectangleHeight];
    const bool filled = step.words[kRectangleFilled] == 1;
    DrawShapes(e, step, kPlainShape, kWorkPerShape, [&](Brush& brush) {
        const int32_t x = RandomStart(e, step.tileable, e.width, w, w);
        const int32_t y = RandomStart(e, step.tileable, e.height, h, h);
        if (filled) {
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
    ClampDeclared(e, step, kStepRange);
    // Beyond the tables' sizes the curve is not defined; keep the record as written.
    const int32_t points = std::clamp(step.words[kControlPoints], 1, kMaxCurvePoints);
    const int32_t samples = std::clamp(step.words[kSamples], 1, kMaxCurvePoints);
    const int32_t stepRange = step.words[kStepRange];
    std::vector<Point> controls(points);
    std::array<int32_t, kMaxCurvePoints> xs{};
    std::array<int32_t, kMaxCurvePoints> ys{};
    // Sampling evaluates the whole control polygon once per sample.
    const int64_t workPerCurve = kWorkPerShape + int64_t{samples} * points * points / 2;
    DrawShapes(e, step, kCurve, workPerCurve, [&](Brush& brush) {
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
    });
}

}  // namespace vyx
