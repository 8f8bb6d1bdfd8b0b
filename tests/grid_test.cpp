// Grid patterns (effect 42) and the hard-edged ellipse filler of its dots.
#include <climits>
#include <functional>

#include "effect_test_support.h"
#include "effects/brush/brush.h"

namespace {

using effecttest::Lit;
using effecttest::Pixel;

constexpr int kSize = 256;

std::set<Pixel> Where(int width, int height, const std::function<bool(int, int)>& lit) {
    std::set<Pixel> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (lit(x, y)) pixels.insert({x, y});
        }
    }
    return pixels;
}

// Half-widths k of the filled rows cy - ry' .. cy + ry' of an ellipse: each
// row covers cx - k + 1 .. cx + k. Worked through the midpoint steps by hand.
std::set<Pixel> EllipseRows(int cx, int cy, const std::vector<int>& halfWidths) {
    std::set<Pixel> pixels;
    const int top = cy - static_cast<int>(halfWidths.size()) / 2;
    for (size_t i = 0; i < halfWidths.size(); ++i) {
        for (int x = cx - halfWidths[i] + 1; x <= cx + halfWidths[i]; ++x) pixels.insert({x, top + static_cast<int>(i)});
    }
    return pixels;
}

const std::vector<int> kDotRows = {5,  9,  12, 14, 16, 17, 18, 20, 21, 22, 23, 24, 24, 25, 26, 27, 27, 28, 28, 29, 29,
                                   29, 30, 30, 30, 30, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 29,
                                   29, 29, 28, 28, 27, 27, 26, 25, 24, 24, 23, 22, 21, 20, 18, 17, 16, 14, 12, 9,  5};

class GridPatterns : public ::testing::Test {
protected:
    void SetUp() override { e = effecttest::MakeEngine(kSize, kSize); }

    std::set<Pixel> Render(std::vector<std::pair<int, int32_t>> words, bool tileable = false) {
        record = effecttest::RecordOf(42, std::move(words));
        effecttest::Run(*e, record, tileable);
        return Lit(*e, e->canvas);
    }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(GridPatterns, DefaultRecordIsAnEightByEightCheckerboardWithWhiteTopLeft) {
    const std::set<Pixel> lit = Render({});
    EXPECT_EQ(lit, Where(kSize, kSize, [](int x, int y) { return (x / 32 + y / 32) % 2 == 0; }));
    EXPECT_EQ(effecttest::At(*e, e->canvas, 0, 0)[0], 255);
    EXPECT_EQ(effecttest::At(*e, e->canvas, 0, 0)[1], 255);
    EXPECT_EQ(effecttest::At(*e, e->canvas, 0, 0)[2], 255);
}

TEST_F(GridPatterns, LinePatterns) {
    struct Case {
        int32_t pattern;
        std::function<bool(int, int)> lit;
    };
    const Case cases[] = {
        // Bricks 64 x 32; odd courses have their joints half a brick in.
        {1, [](int x, int y) { return y % 32 == 0 || x % 64 == 32 * ((y / 32) % 2); }},
        // Grid lines: the loops stop once the position exceeds 192.
        {2, [](int x, int y) { return x % 64 == 0 || y % 64 == 0; }},
        // Horizontal stripes end one row before y + hh - 1; vertical ones are
        // lines whose end point x + hw - 1 is drawn.
        {3, [](int, int y) { return y % 64 <= 30; }},
        {4, [](int x, int) { return x % 64 <= 31; }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Render({{6, c.pattern}}), Where(kSize, kSize, c.lit)) << "pattern " << c.pattern;
    }
}

TEST_F(GridPatterns, DotsSitInTheCellCentresWithSemiAxes31) {
    std::set<Pixel> expected;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const std::set<Pixel> dot = EllipseRows(32 + 64 * i, 32 + 64 * j, kDotRows);
            expected.insert(dot.begin(), dot.end());
        }
    }
    EXPECT_EQ(Render({{6, 5}}), expected);
    // Whole pixel words: the fourth byte is set too.
    EXPECT_EQ(effecttest::At(*e, e->scratchA, 32, 32)[3], 255);

    // A gap as large as half a cell leaves no dot; negative gaps count as huge.
    EXPECT_TRUE(Render({{6, 5}, {12, 32}}).empty());
    EXPECT_TRUE(Render({{6, 5}, {12, -1}}).empty());
}

TEST_F(GridPatterns, InvertComplementsAllFourBytes) {
    const std::set<Pixel> lit = Render({{6, 2}, {13, 1}});
    EXPECT_EQ(lit, Where(kSize, kSize, [](int x, int y) { return x % 64 != 0 && y % 64 != 0; }));
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) ASSERT_EQ(effecttest::At(*e, e->scratchA, x, y)[3], 255);
    }
    EXPECT_EQ(effecttest::At(*e, e->scratchA, 64, 5)[0], 0);
    // Only exactly 1 inverts.
    EXPECT_EQ(Render({{6, 2}, {13, 2}}), Where(kSize, kSize, [](int x, int y) { return x % 64 == 0 || y % 64 == 0; }));
}

TEST_F(GridPatterns, CellCountsAreClampedAndWrittenBack) {
    Render({{3, 1000}, {4, -1}});
    EXPECT_EQ(record[3], 64);
    EXPECT_EQ(record[4], 64);
    // 64 x 64 cells: a checkerboard of 2 x 2 squares.
    const std::set<Pixel> lit = Render({{3, 1000}, {4, 1000}});
    EXPECT_EQ(lit, Where(kSize, kSize, [](int x, int y) { return (x / 2 + y / 2) % 2 == 0; }));
    Render({{8, 5000}, {9, -5000}});
    EXPECT_EQ(record[8], kSize - 1);
    EXPECT_EQ(record[9], 1 - kSize);
}

TEST_F(GridPatterns, NoCellsOrUnknownPatternsDrawNothing) {
    EXPECT_TRUE(Render({{3, 0}}).empty());
    EXPECT_TRUE(Render({{4, 0}, {6, 5}}).empty());
    EXPECT_TRUE(Render({{6, 6}}).empty());
    EXPECT_TRUE(Render({{6, -1}}).empty());
    EXPECT_EQ(Render({{3, 0}, {13, 1}}).size(), static_cast<size_t>(kSize * kSize));  // still inverted

    // Images under 4 pixels have no cells at all.
    e = effecttest::MakeEngine(3, 40);
    EXPECT_TRUE(Render({}).empty());
    EXPECT_EQ(record[3], 0);
}

TEST_F(GridPatterns, PatternLinesWrapWhateverTheTileableFlag) {
    // A soft brush of radius 3 spills over the edges the same way in both modes.
    const std::vector<std::pair<int, int32_t>> words = {{5, 3}, {6, 2}};
    Render(words, false);
    const std::vector<uint8_t> clipped = effecttest::Image(*e, e->canvas);
    Render(words, true);
    EXPECT_EQ(effecttest::Image(*e, e->canvas), clipped);
    EXPECT_NE(effecttest::At(*e, e->canvas, kSize - 1, 100)[0], 0);  // the line at x = 0 reaches x = -1
}

TEST_F(GridPatterns, DotsCrossingTheEdgeWrapOnlyWhenTileable) {
    // Without a gap the right-hand dots reach column 256, one past the image;
    // no dot reaches column 0 from inside.
    const std::vector<std::pair<int, int32_t>> words = {{6, 5}, {12, 0}};
    const std::set<Pixel> clipped = Render(words, false);
    const std::set<Pixel> wrapped = Render(words, true);
    for (int y : {32, 96, 160, 224}) {
        EXPECT_TRUE(clipped.count({kSize - 1, y})) << y;
        EXPECT_FALSE(clipped.count({0, y})) << y;
        EXPECT_TRUE(wrapped.count({0, y})) << y;
    }
}

class Ellipse : public ::testing::Test {
protected:
    void SetUp() override { e = effecttest::MakeEngine(64, 64); }
    std::set<Pixel> Fill(int32_t cx, int32_t cy, int32_t rx, int32_t ry, bool wrap = false) {
        effecttest::ClearScratchA(*e);
        vyx::FillEllipse(*e, wrap, cx, cy, rx, ry, 0x00FFFFFF);
        return Lit(*e, e->scratchA);
    }
    std::unique_ptr<vyx::Engine> e;
};

TEST_F(Ellipse, SpansReachOnePixelFurtherRight) {
    struct Case {
        int32_t rx, ry;
        std::vector<int> halfWidths;
    };
    const Case cases[] = {
        {5, 5, {2, 3, 4, 5, 5, 5, 5, 5, 4, 3, 2}},
        {7, 3, {3, 6, 7, 7, 7, 6, 3}},
        {3, 7, {1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 1}},
        {12, 5, {5, 8, 10, 11, 12, 12, 12, 11, 10, 8, 5}},
        {2, 9, {1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1}},  // the tips stop a row short
        {1, 1, {1}},
        {6, 0, {6}},  // one row, cx - 5 .. cx + 6
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fill(30, 20, c.rx, c.ry), EllipseRows(30, 20, c.halfWidths)) << c.rx << " x " << c.ry;
    }
    EXPECT_TRUE(Fill(30, 20, 0, 4).empty());
    EXPECT_TRUE(Fill(30, 20, -3, 4).empty());
    EXPECT_TRUE(Fill(30, 20, 4, INT_MIN).empty());
}

TEST_F(Ellipse, PixelWritesWrapWhenTileableAndClipOtherwise) {
    std::set<Pixel> wrapped;
    for (auto [x, y] : EllipseRows(1, 62, {2, 3, 4, 5, 5, 5, 5, 5, 4, 3, 2})) wrapped.insert({(x + 64) % 64, y % 64});
    EXPECT_EQ(Fill(1, 62, 5, 5, true), wrapped);

    std::set<Pixel> clipped;
    for (auto [x, y] : EllipseRows(1, 62, {2, 3, 4, 5, 5, 5, 5, 5, 4, 3, 2})) {
        if (x >= 0 && y < 64) clipped.insert({x, y});
    }
    EXPECT_EQ(Fill(1, 62, 5, 5, false), clipped);
}

TEST(EllipseLarge, StaysAnEllipseWhereThirtyTwoBitTermsWouldOverflow) {
    // 4 ry^2 rx is about 4e9 here.
    auto e = effecttest::MakeEngine(2100, 2100);
    vyx::FillEllipse(*e, false, 1050, 1050, 1000, 1000, 0x00FFFFFF);
    const auto lit = [&](int x, int y) { return effecttest::At(*e, e->scratchA, x, y)[0] != 0; };
    EXPECT_TRUE(lit(51, 1050));  // column cx - rx is never filled
    EXPECT_FALSE(lit(50, 1050));
    EXPECT_TRUE(lit(2050, 1050));
    EXPECT_TRUE(lit(1050, 50));
    EXPECT_TRUE(lit(1050, 2050));
    EXPECT_FALSE(lit(1050, 49));
    EXPECT_TRUE(lit(1050 + 700, 1050 + 700));   // 990 from the centre
    EXPECT_FALSE(lit(1050 + 712, 1050 + 712));  // 1007 from the centre
    EXPECT_FALSE(lit(0, 0));
}

}  // namespace
