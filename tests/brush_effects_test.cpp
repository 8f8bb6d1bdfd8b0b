// Brush effects 1-4, 37, 43, 58 and 59: the order of their random draws,
// their shapes, and wrapping versus clipping.
#include <climits>
#include <cmath>

#include "effect_test_support.h"
#include "effects/brush/brush.h"

namespace {

using effecttest::Lit;
using effecttest::Pixel;

// Image size for the BrushEffects tests; the folding helpers below default to it.
constexpr int kW = 128;
constexpr int kH = 96;

// End points of one replayed line, in image coordinates before padding.
struct Segment {
    int32_t x0, y0, x1, y1;
};

// Draws white single-pixel lines on a canvas `pad` pixels larger on every
// side, then folds it onto the image: modulo the image size when wrapping,
// cut at the edges otherwise. A tileable render must equal the folded one.
std::set<Pixel> FoldedLines(const std::vector<Segment>& lines, int pad, bool wrap, int width = kW, int height = kH) {
    // The padding lets shapes that start or reach outside the image be drawn whole before folding,
    // so clipping and wrapping are both decided afterwards.
    auto big = effecttest::MakeEngine(width + 2 * pad, height + 2 * pad);
    const vyx::BrushTip tip = vyx::BuildBrush(1, 0.5f);
    vyx::Brush b(*big, tip, 1);
    b.paint = {255, 255, 255};
    for (const Segment& s : lines) vyx::BrushLineClipped(b, s.x0 + pad, s.y0 + pad, s.x1 + pad, s.y1 + pad);
    std::set<Pixel> folded;
    for (auto [x, y] : Lit(*big, big->scratchA)) {
        const int ix = x - pad, iy = y - pad;
        if (wrap) {
            // Adding the size once maps ix from -width to -1 onto the far edge, e.g. -3 + 128 =
            // 125.
            folded.insert({(ix + width) % width, (iy + height) % height});
        } else if (ix >= 0 && ix < width && iy >= 0 && iy < height) {
            folded.insert({ix, iy});
        }
    }
    return folded;
}

// The double modulo wraps any offset, even a negative one: x 1, dx -5 gives (-4 % 128 + 128) % 128
// = 124.
std::set<Pixel> Shifted(const std::vector<Pixel>& offsets, int x, int y) {
    std::set<Pixel> pixels;
    for (auto [dx, dy] : offsets) pixels.insert({((x + dx) % kW + kW) % kW, ((y + dy) % kH + kH) % kH});
    return pixels;
}

class BrushEffects : public ::testing::Test {
protected:
    // Each test gets a fresh engine, so no random state or canvas carries over.
    void SetUp() override { e = effecttest::MakeEngine(kW, kH); }

    // Builds a record for effect id from (word index, value) pairs, runs it, and returns the lit
    // canvas pixels. The record is kept so tests can read the words the effect writes back.
    std::set<Pixel> Render(int32_t id, std::vector<std::pair<int, int32_t>> words, bool tileable) {
        record = effecttest::RecordOf(id, std::move(words));
        effecttest::Run(*e, record, tileable);
        return Lit(*e, e->canvas);
    }

    // Draws from the same random stream the effect uses, so after SeedRandom a replay must draw in
    // exactly the effect's order.
    int32_t Draw(int32_t n) { return vyx::RandomBelow(*e, n); }
    // Three draws below 255 for each shape's colour, taken only to keep the stream aligned.
    void SkipColourDraws() { Draw(255), Draw(255), Draw(255); }
    // A start coordinate as the effects draw it.
    int32_t Start(bool tileable, int32_t extent, int32_t margin, int32_t back) {
        // When not tileable, the start is drawn in extent + margin and moved back, so it may lie
        // before the image: margin 30, back 15 gives Draw(158) - 15, a value from -15 to 142.
        return tileable ? Draw(extent) : Draw(extent + margin) - back;
    }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(BrushEffects, StrokesFollowTheirDrawsAndTileSeamlessly) {
    struct Case {
        bool tileable;
        int32_t fixedAngle, angle;
    };
    // The last case: every stroke horizontal, and no angle draws.
    for (const Case& c : {Case{true, 0, 45}, Case{false, 0, 45}, Case{true, 1, 90}}) {
        SCOPED_TRACE(testing::Message() << "tileable " << c.tileable << " fixed angle " << c.fixedAngle);
        const int32_t length = 30;
        const std::set<Pixel> lit =
            Render(1, {{3, 11}, {4, 12}, {5, length}, {6, c.angle}, {15, 1}, {16, c.fixedAngle}}, c.tileable);

        // The seed equals word 3, and the loop makes one stroke for each of the 12 in word 4.
        vyx::SeedRandom(*e, 11);
        std::vector<Segment> lines;
        for (int i = 0; i < 12; ++i) {
            // The colour draws come first even though word 15 is set.
            SkipColourDraws();
            const int32_t x = Start(c.tileable, kW, length, length / 2);
            const int32_t y = Start(c.tileable, kH, length, length / 2);
            // A fixed angle uses word 6 directly with no draw; otherwise Draw(360) is offset by
            // word 6.
            const int32_t a = c.fixedAngle ? c.angle : Draw(360) + c.angle;
            // Degrees to radians, pi / 180.
            const double radians = a * 0.017453292519943295;
            // x moves by sin and y by cos, so angle 0 points straight down and 90 horizontally
            // right.
            lines.push_back({x, y, static_cast<int32_t>(x + length * std::sin(radians)),
                             static_cast<int32_t>(y + length * std::cos(radians))});
            if (c.fixedAngle) {
                // At 90 degrees cos is about 6e-17, so 30 * cos truncates to 0 and the stroke
                // stays on row y.
                EXPECT_EQ(lines.back().y1, y);
            }
        }
        EXPECT_GT(lit.size(), 100u);
        // A pad of length + 2 = 32 covers starts up to 15 pixels before the image and 30 pixels of
        // reach.
        EXPECT_EQ(lit, FoldedLines(lines, length + 2, c.tileable));
    }
}

TEST_F(BrushEffects, StrokeColourWordChangesColoursNotPositions) {
    // Words 8, 9 and 10 are 40, 50 and 60; byte 0 holds 60 and byte 2 holds 40, so word 8 lands in
    // the third byte.
    const std::set<Pixel> fixed = Render(1, {{3, 5}, {4, 30}, {15, 1}, {8, 40}, {9, 50}, {10, 60}}, false);
    EXPECT_EQ(effecttest::At(*e, e->canvas, fixed.begin()->first, fixed.begin()->second)[0], 60);
    EXPECT_EQ(effecttest::At(*e, e->canvas, fixed.begin()->first, fixed.begin()->second)[2], 40);
    const std::set<Pixel> random = Render(1, {{3, 5}, {4, 30}}, false);
    // The same positions without a fixed colour show that the colour draws are taken either way.
    EXPECT_EQ(random, fixed);
}

TEST_F(BrushEffects, ShapeSizesAreClampedToTheImageAndWrittenBack) {
    // Out-of-range sizes are clamped and written back into the record; e.g. -1 in word 5 of effect
    // 1 becomes kW - 1 = 127.
    Render(1, {{4, 1}, {5, -1}}, false);
    EXPECT_EQ(record[5], kW - 1);
    Render(2, {{4, 1}, {5, 5000}, {6, -2}}, false);
    EXPECT_EQ(record[5], kW - 1);
    EXPECT_EQ(record[6], kW - 1);
    Render(3, {{4, 1}, {5, 129}, {6, 127}}, false);
    EXPECT_EQ(record[5], kW - 1);
    EXPECT_EQ(record[6], kW - 1);
    Render(4, {{4, 1}, {7, -1}}, false);
    EXPECT_EQ(record[7], kW);
    Render(37, {{4, 1}, {5, 1000}}, false);
    EXPECT_EQ(record[5], kW);
    Render(58, {{4, 1}, {5, 1000}}, false);
    EXPECT_EQ(record[5], kW - 1);
    Render(59, {{4, -1}, {5, -1}}, false);
    // For effect 59, -1 in words 4 and 5 is replaced by kW / 2 = 64 and kW / 4 = 32.
    EXPECT_EQ(record[4], kW / 2);
    EXPECT_EQ(record[5], kW / 4);
    Render(43, {{4, 1}, {10, 9999}, {11, -9999}}, false);
    EXPECT_EQ(record[10], kW - 1);
    // Effect 43 limits word 10 to at most kW - 1 and word 11 to at least 1 - kH = -95.
    EXPECT_EQ(record[11], 1 - kH);
}

TEST_F(BrushEffects, CircleOutlinesAndDiscs) {
    struct Case {
        int32_t radius, filled, spacing;
        std::vector<Pixel> offsets;
    };
    // Offsets are relative to the centre, which is drawn after the colour draws.
    const Case cases[] = {
        // Radius 0: the centre plus the extra step's four points at (+-2, +-2).
        {0, 0, 1, {{0, 0}, {2, 2}, {-2, 2}, {2, -2}, {-2, -2}}},
        {5, 0, 1, {{-5, -2}, {-5, -1}, {-5, 0}, {-5, 1}, {-5, 2}, {-4, -3}, {-4, -2}, {-4, 2}, {-4, 3}, {-3, -4},
                   {-3, 4},  {-2, -5}, {-2, -4}, {-2, 4}, {-2, 5}, {-1, -5}, {-1, 5}, {0, -5}, {0, 5},  {1, -5},
                   {1, 5},   {2, -5},  {2, -4},  {2, 4},  {2, 5},  {3, -4},  {3, 4},  {4, -3}, {4, -2}, {4, 2},
                   {4, 3},   {5, -2},  {5, -1},  {5, 0},  {5, 1},  {5, 2}}},
        // Spacing 2 stamps every other step's points, and the closing set.
        {5, 0, 2, {{-5, -2}, {-5, 0}, {-5, 2}, {-4, -2}, {-4, 2}, {-2, -5}, {-2, -4}, {-2, 4}, {-2, 5}, {0, -5},
                   {0, 5},   {2, -5},  {2, -4},  {2, 4},  {2, 5},  {4, -2}, {4, 2},  {5, -2},  {5, 0},  {5, 2}}},
        {3, 0, 1, {{-4, 0}, {-3, -1}, {-3, 0}, {-3, 1}, {-2, -2}, {-2, 2}, {-1, -3}, {-1, 3}, {0, -4}, {0, -3},
                   {0, 3},  {0, 4},   {1, -3}, {1, 3},  {2, -2},  {2, 2},  {3, -1},  {3, 0},  {3, 1},  {4, 0}}},
        {1, 1, 1, {{-1, 0}, {0, 0}, {1, 0}}},
        {0, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " filled " << c.filled << " spacing " << c.spacing);
        const std::set<Pixel> lit =
            Render(2, {{3, 9}, {4, 1}, {5, 1}, {6, c.radius}, {15, 1}, {16, c.filled}, {18, c.spacing}}, true);
        vyx::SeedRandom(*e, 9);
        SkipColourDraws();
        const int32_t x = Draw(kW);
        const int32_t y = Draw(kH);
        EXPECT_EQ(lit, Shifted(c.offsets, x, y));
    }
}

TEST_F(BrushEffects, RectangleOutlinesUnlessFilledIsExactlyOne) {
    for (bool tileable : {true, false}) {
        for (int32_t filled : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "tileable " << tileable << " filled " << filled);
            // Filled 2 must give the same outline as 0, since only exactly 1 fills.
            const std::set<Pixel> lit = Render(3, {{3, 4}, {4, 3}, {5, 20}, {6, 10}, {15, 1}, {16, filled}}, tileable);
            vyx::SeedRandom(*e, 4);
            std::vector<Segment> lines;
            for (int i = 0; i < 3; ++i) {
                SkipColourDraws();
                // Here back equals the whole margin, so the start lies from -20 up to kW - 1.
                const int32_t x = Start(tileable, kW, 20, 20);
                const int32_t y = Start(tileable, kH, 10, 10);
                if (filled == 1) {
                    // A filled rectangle is ten rows, y through y + 9, each from x to x + 20.
                    for (int j = 0; j < 10; ++j) lines.push_back({x, y + j, x + 20, y + j});
                } else {
                    // An outline is four edges; the bottom edge is at y + 10, one row below the
                    // last filled row.
                    lines.push_back({x, y, x, y + 10});
                    lines.push_back({x, y, x + 20, y});
                    lines.push_back({x + 20, y, x + 20, y + 10});
                    lines.push_back({x, y + 10, x + 20, y + 10});
                }
            }
            EXPECT_GT(lit.size(), 60u);
            // A pad of 24 covers starts down to -20.
            EXPECT_EQ(lit, FoldedLines(lines, 24, tileable));
        }
    }
}

TEST_F(BrushEffects, CurvesFollowTheirDraws) {
    for (bool tileable : {true, false}) {
        SCOPED_TRACE(testing::Message() << "tileable " << tileable);
        const std::set<Pixel> lit = Render(4, {{3, 21}, {4, 3}, {5, 5}, {6, 20}, {7, 40}, {16, 1}}, tileable);
        vyx::SeedRandom(*e, 21);
        std::vector<Segment> lines;
        for (int i = 0; i < 3; ++i) {
            SkipColourDraws();
            int32_t x = Draw(kW);
            int32_t y = Draw(kH);
            // Two draws below 5 are made for each curve, and their values do not affect the
            // replayed shape.
            Draw(5), Draw(5);
            std::vector<vyx::Point> controls;
            // Five control points (word 5), each moved from the previous one by Draw(40) - 20,
            // from -20 to 19, with 40 taken from word 7.
            for (int k = 0; k < 5; ++k) {
                controls.push_back({x, y});
                x += Draw(40) - 20;
                y += Draw(40) - 20;
            }
            int32_t xs[20], ys[20];
            // Twenty samples (word 6), with each consecutive pair joined by a line.
            vyx::SampleBezier(controls, 20, xs, ys);
            for (int k = 1; k < 20; ++k) lines.push_back({xs[k - 1], ys[k - 1], xs[k], ys[k]});
        }
        EXPECT_GT(lit.size(), 30u);
        // Control points can drift 4 * 20 = 80 pixels from the start, so the pad of 100 holds
        // them.
        EXPECT_EQ(lit, FoldedLines(lines, 100, tileable));
    }
}

TEST_F(BrushEffects, CurveWordsOutsideTheTablesAreLimitedButKept) {
    // One control point: every sample is the start, a single pixel.
    const std::set<Pixel> single = Render(4, {{3, 2}, {4, 1}, {5, 1}}, false);
    vyx::SeedRandom(*e, 2);
    SkipColourDraws();
    const int32_t x = Draw(kW);
    // x is drawn before y; the brace order evaluates Draw(kH) after x is fixed.
    EXPECT_EQ(single, (std::set<Pixel>{{x, Draw(kH)}}));

    struct Case {
        int32_t points, samples, samePoints, sameSamples;
    };
    // Each case renders the limited value and then the raw one, and the images must match: 1000
    // points act as 256, 0 and -9 as 1, 999 samples as 256 and INT_MIN as 1. The record keeps the
    // raw words.
    for (const Case& c : {Case{1000, 30, 256, 30}, Case{0, 30, 1, 30}, Case{-9, 30, 1, 30}, Case{4, 999, 4, 256},
                          Case{4, INT_MIN, 4, 1}}) {
        Render(4, {{3, 6}, {4, 2}, {5, c.samePoints}, {6, c.sameSamples}, {7, 4}}, true);
        const std::vector<uint8_t> limited = effecttest::Image(*e, e->canvas);
        Render(4, {{3, 6}, {4, 2}, {5, c.points}, {6, c.samples}, {7, 4}}, true);
        EXPECT_EQ(effecttest::Image(*e, e->canvas), limited) << c.points << " points, " << c.samples << " samples";
        EXPECT_EQ(record[5], c.points);
        EXPECT_EQ(record[6], c.samples);
    }
}

TEST_F(BrushEffects, WalksWithWanderOneRunDiagonallyUpLeft) {
    for (int32_t fixedColour : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "fixed colour " << fixedColour);
        // Effect 37, with word 5 = 60 bounding the step count and word 6 = 1 as the wander.
        const std::set<Pixel> lit = Render(37, {{3, 8}, {4, 1}, {5, 60}, {6, 1}, {15, fixedColour}}, true);
        vyx::SeedRandom(*e, 8);
        const int32_t x = Draw(kW);
        const int32_t y = Draw(kH);
        // Unlike the other effects, the walk draws its start point before the colour, and a fixed
        // colour (word 15) makes no colour draws.
        if (fixedColour == 0) SkipColourDraws();  // after the start point, only when needed
        const int32_t steps = Draw(60);
        std::vector<Pixel> diagonal;
        // With wander 1 every step goes one pixel up and left, and the start pixel is lit too.
        for (int k = 0; k < steps; ++k) diagonal.push_back({-k, -k});
        EXPECT_GT(steps, 5);
        EXPECT_EQ(lit, Shifted(diagonal, x, y));
    }
}

TEST_F(BrushEffects, WalksStartWithinHalfTheirBoundOutsideTheImage) {
    const std::set<Pixel> lit = Render(37, {{3, 13}, {4, 4}, {5, 50}, {6, 1}, {15, 1}}, false);
    vyx::SeedRandom(*e, 13);
    std::vector<Segment> lines;
    for (int i = 0; i < 4; ++i) {
        // Start from -25 up to kW + 24 horizontally, half of the bound 50 before the image.
        const int32_t x = Start(false, kW, 50, 25);
        const int32_t y = Start(false, kH, 50, 25);
        const int32_t steps = Draw(50);
        // Each step takes four draws; a bound of 1 only advances the stream by the same count.
        for (int k = 0; k < 4 * steps; ++k) Draw(1);  // a, b and the two step draws
        // A walk of n steps lights n pixels and ends at start - (n - 1); a walk of 0 steps draws
        // nothing.
        if (steps > 0) lines.push_back({x, y, x - steps + 1, y - steps + 1});
    }
    EXPECT_GT(lit.size(), 20u);
    EXPECT_EQ(lit, FoldedLines(lines, 80, false));
}

TEST_F(BrushEffects, DotsDrawRowBeforeColumn) {
    for (bool tileable : {true, false}) {
        SCOPED_TRACE(testing::Message() << "tileable " << tileable);
        // Colour words 6, 7 and 8 are 10, 20 and 30; the checks below find word 8 in byte 0 and
        // word 6 in byte 2.
        Render(43, {{3, 17}, {4, 5}, {6, 10}, {7, 20}, {8, 30}, {13, 1}}, tileable);
        vyx::SeedRandom(*e, 17);
        std::set<Pixel> dots;
        for (int i = 0; i < 5; ++i) {
            SkipColourDraws();
            // Dots draw y before x, the reverse of the other shapes.
            const int32_t y = Start(tileable, kH, 1, 1);
            const int32_t x = Start(tileable, kW, 1, 1);
            // Draw(extent + 1) - 1 can give -1; such dots are clipped when not tileable and are
            // left out here. In tileable mode Start never goes below zero.
            if (x >= 0 && y >= 0) dots.insert({x, y});
        }
        EXPECT_GE(dots.size(), 4u);
        EXPECT_EQ(Lit(*e, e->canvas), dots);
        for (auto [x, y] : dots) {
            const uint8_t* p = effecttest::At(*e, e->canvas, x, y);
            EXPECT_EQ(p[0], 30);
            EXPECT_EQ(p[1], 20);
            EXPECT_EQ(p[2], 10);
        }
    }
}

TEST(GrowTree, LevelsForkAtOneOverShrinkAlongTheParent) {
    // Depth 0 gives only the trunk; depth n gives 2^(n+1) - 1 segments, so 3 gives 15 and 10 gives
    // 2047.
    EXPECT_EQ(vyx::GrowTree(50, 50, 30, 0, 0, 1.5f).size(), 1u);
    const std::vector<vyx::TreeSegment> tree = vyx::GrowTree(50, 50, 30, 0, 3, 1.5f);
    ASSERT_EQ(tree.size(), 15u);
    auto expectSegment = [&](size_t i, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int64_t angle) {
        EXPECT_EQ(tree[i].x1, x1) << i;
        EXPECT_EQ(tree[i].y1, y1) << i;
        EXPECT_EQ(tree[i].x2, x2) << i;
        EXPECT_EQ(tree[i].y2, y2) << i;
        EXPECT_EQ(tree[i].angle, angle) << i;
    };
    expectSegment(0, 50, 50, 50, 80, 0);     // angle 0 points down
    // Branches fork 30 / 1.5 = 20 along the trunk, at y 70, with length 20 and angle +45: 20 * sin
    // 45 = 14.14, truncated to 14.
    expectSegment(1, 50, 70, 64, 84, 45);    // fork 20 along; length 30 / 1.5
    expectSegment(2, 50, 70, 35, 84, -45);   // 50 - 14.14 truncated toward zero
    expectSegment(3, 59, 79, 72, 79, 90);    // length trunc(20 / 1.5) = 13
    expectSegment(4, 59, 79, 59, 92, 0);
    expectSegment(5, 40, 79, 40, 92, 0);
    expectSegment(6, 40, 79, 27, 79, -90);
    EXPECT_EQ(tree[7].angle, 135);
    EXPECT_EQ(tree[14].angle, -135);
    EXPECT_EQ(vyx::GrowTree(0, 0, 4, 0, 10, 1.5f).size(), 2047u);

    // Shrink 1: branches start at their parent's end with the trunk's length.
    const std::vector<vyx::TreeSegment> even = vyx::GrowTree(50, 50, 30, 0, 2, 1.0f);
    expectSegment(0, 50, 50, 50, 80, 0);
    EXPECT_EQ(even[1].x1, 50);
    EXPECT_EQ(even[1].y1, 80);
    // With shrink 1 branches keep length 30: 30 * sin 45 = 21.2, truncated to 21.
    EXPECT_EQ(even[1].x2, 50 + 21);
    EXPECT_EQ(even[1].y2, 80 + 21);
    EXPECT_EQ(even[3].x1, even[1].x2);
    EXPECT_EQ(even[3].y1, even[1].y2);
    EXPECT_EQ(even[3].x2 - even[3].x1, 30);

    // A shrink of 0 or below puts branches at infinity: they land on INT32_MIN
    // (what the processor's conversion gives) instead of undefined behaviour.
    for (float shrink : {0.0f, -0.0f, 1e-30f, -3.0f}) {
        const std::vector<vyx::TreeSegment> wild = vyx::GrowTree(5, 5, 10, 30, 4, shrink);
        ASSERT_EQ(wild.size(), 31u);
        // The trunk is unaffected: 5 + 10 * sin 30 = 10.
        EXPECT_EQ(wild[0].x2, 10);
    }
    // At depth 1 with shrink 0, the branch start lands on INT32_MIN.
    EXPECT_EQ(vyx::GrowTree(5, 5, 10, 30, 1, 0.0f)[1].y1, INT32_MIN);
}

TEST_F(BrushEffects, TreesDrawTheirSegmentsAfterTheirDraws) {
    for (bool tileable : {true, false}) {
        SCOPED_TRACE(testing::Message() << "tileable " << tileable);
        const std::set<Pixel> lit = Render(58, {{3, 3}, {4, 4}, {5, 24}, {6, 3}, {7, 10}, {16, 1}, {19, 40}}, tileable);
        vyx::SeedRandom(*e, 3);
        // Word 19 = 40 gives a shrink of (100 - 40) * 0.01 + 1 = 1.6.
        const float shrink = static_cast<float>((100 - 40) * 0.01 + 1.0);
        std::vector<Segment> lines;
        for (int i = 0; i < 4; ++i) {
            SkipColourDraws();
            const int32_t x = Start(tileable, kW, 24, 12);
            const int32_t y = Start(tileable, kH, 24, 12);
            // Trunk length 24 and depth 3 come from words 5 and 6; the angle is Draw(360) plus
            // word 7 = 10.
            for (const vyx::TreeSegment& s : vyx::GrowTree(x, y, 24, Draw(360) + 10, 3, shrink)) {
                lines.push_back({s.x1, s.y1, s.x2, s.y2});
            }
        }
        EXPECT_GT(lit.size(), 100u);
        EXPECT_EQ(lit, FoldedLines(lines, 100, tileable));
    }
}

TEST_F(BrushEffects, TreeDepthIsLimitedToZeroThroughTen) {
    // Depth 10 is the largest used, so 5000 in word 6 must render the same while staying 5000 in
    // the record.
    Render(58, {{3, 3}, {4, 2}, {6, 10}}, true);
    const std::vector<uint8_t> deepest = effecttest::Image(*e, e->canvas);
    Render(58, {{3, 3}, {4, 2}, {6, 5000}}, true);
    EXPECT_EQ(effecttest::Image(*e, e->canvas), deepest);
    EXPECT_EQ(record[6], 5000);
    Render(58, {{3, 3}, {4, 2}, {6, 0}}, true);
    const std::vector<uint8_t> trunks = effecttest::Image(*e, e->canvas);
    // INT_MIN depth renders like depth 0, trunks only.
    Render(58, {{3, 3}, {4, 2}, {6, INT_MIN}}, true);
    EXPECT_EQ(effecttest::Image(*e, e->canvas), trunks);
}

class BrushMesh : public ::testing::Test {
protected:
    static constexpr int kSize = 256;
    std::set<Pixel> Render(std::vector<std::pair<int, int32_t>> words, bool tileable, int32_t mode = 1) {
        // Each render builds a new engine with the given mode, so seeds and canvases never mix
        // between calls.
        e = effecttest::MakeEngine(kSize, kSize, mode);
        record = effecttest::RecordOf(59, std::move(words));
        effecttest::Run(*e, record, tileable);
        return Lit(*e, e->canvas);
    }
    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(BrushMesh, NoJitterIsAnExactSquareGrid) {
    std::set<Pixel> grid;
    for (int k = 0; k < kSize; ++k) {
        // Without word 4 the lines fall at 0, 80 and 160; with jitter 0 (word 5) each is one pixel
        // wide and crosses the whole image.
        for (int line : {0, 80, 160}) grid.insert({line, k}), grid.insert({k, line});
    }
    for (int32_t mode : {1, 0}) {
        for (bool tileable : {true, false}) {
            EXPECT_EQ(Render({{5, 0}}, tileable, mode), grid) << "mode " << mode << " tileable " << tileable;
        }
    }
}

TEST_F(BrushMesh, TileableMeshClosesOnItself) {
    // 4 x 3 cells of 60 on a 256 x 192 image.
    constexpr int kWidth = 256, kHeight = 192;
    e = effecttest::MakeEngine(kWidth, kHeight);
    record = effecttest::RecordOf(59, {{3, 12}, {4, 60}, {5, 9}});
    effecttest::Run(*e, record, true);
    const std::set<Pixel> lit = Lit(*e, e->canvas);

    // Replay the jittered points; the last row and column repeat the first
    // ones one image size further on.
    vyx::SeedRandom(*e, 12);
    vyx::Point p[4][5];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 4; ++i) {
            // Each point is jittered by Draw(18) - 9, from -9 to 8 (word 5 = 9), x before y, row
            // by row over cells of 60 (word 4).
            p[j][i].x = vyx::RandomBelow(*e, 18) + i * 60 - 9;
            p[j][i].y = vyx::RandomBelow(*e, 18) + j * 60 - 9;
        }
    }
    // The closing row and column copy the first ones one image size further on, so wrapped lines
    // meet their starts exactly.
    for (int i = 0; i < 4; ++i) p[3][i] = {p[0][i].x, p[0][i].y + kHeight};
    for (int j = 0; j < 4; ++j) p[j][4] = {p[j][0].x + kWidth, p[j][0].y};
    std::vector<Segment> lines;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 4; ++i) {
            // Each point is joined to its right and lower neighbours.
            lines.push_back({p[j][i].x, p[j][i].y, p[j][i + 1].x, p[j][i + 1].y});
            lines.push_back({p[j][i].x, p[j][i].y, p[j + 1][i].x, p[j + 1][i].y});
        }
    }
    EXPECT_GT(lit.size(), 600u);
    // A pad of 20 covers jitter down to -9 and the closing points past the far edge.
    EXPECT_EQ(lit, FoldedLines(lines, 20, true, kWidth, kHeight));
}

TEST_F(BrushMesh, KnotsAndLinesUseTheirOwnRadii) {
    // Hard brushes: a knot of radius 8 at every grid point, lines of radius 2.
    Render({{4, 64}, {5, 0}, {6, 8}, {7, 2}, {8, 128}, {9, 128}, {10, 128}, {11, 100}}, true);
    const auto blue = [&](int x, int y) { return effecttest::At(*e, e->canvas, x, y)[0]; };
    EXPECT_EQ(blue(64, 64), 128);
    // (69, 69) is 7.07 from the knot at (64, 64), inside radius 8, and 5 from the grid lines,
    // outside radius 2.
    EXPECT_EQ(blue(69, 69), 128);    // 7.1 from a knot, 5 from the lines
    EXPECT_EQ(blue(255, 255), 128);  // the knot at (0, 0), wrapped
    // (32, 1) is within radius 2 of the line at y 0, and (32, 5) is not.
    EXPECT_EQ(blue(32, 1), 128);
    EXPECT_EQ(blue(32, 5), 0);
    // (73, 73) is 12.7 from the knot and 9 from the lines, outside both.
    EXPECT_EQ(blue(73, 73), 0);
}

TEST_F(BrushMesh, CellSizeZeroOrLargerThanTheImageDrawsNothing) {
    EXPECT_TRUE(Render({{4, 0}}, true).empty());
    // A cell size of 0 is kept as 0 in the record.
    EXPECT_EQ(record[4], 0);
    EXPECT_TRUE(Render({{4, 0}, {5, 0}}, false, 0).empty());
    e = effecttest::MakeEngine(300, 100);
    record = effecttest::RecordOf(59, {{4, 150}});
    // With a cell of 150 on a 300 x 100 image, no row fits.
    effecttest::Run(*e, record, false);  // 150 > height: no rows
    EXPECT_TRUE(Lit(*e, e->canvas).empty());
}

}  // namespace
