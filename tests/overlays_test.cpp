// Generated overlays: glow spots (20), block noise (21) and the wave pattern
// (24).
#include <climits>
#include <cmath>
#include <cstdlib>

#include "effect_test_support.h"
#include "effects/filters/smoothing.h"

namespace {

using effecttest::At;

constexpr int kW = 64;
constexpr int kH = 48;

struct Colour {
    int blue, green, red;
};

class Overlays : public ::testing::Test {
protected:
    void SetUp() override { Make(kW, kH); }
    void Make(int width, int height) { e = effecttest::MakeEngine(width, height); }

    // Renders onto a black canvas with the default add blend, so the canvas
    // shows the overlay itself.
    void Render(int32_t id, std::vector<std::pair<int, int32_t>> words, bool tileable) {
        record = effecttest::RecordOf(id, std::move(words));
        e->drawingWorkLeft = vyx::kDrawingWorkPerRun;
        effecttest::Run(*e, record, tileable);
    }

    Colour Pixel(int x, int y) const {
        const uint8_t* p = At(*e, e->canvas, x, y);
        return {p[0], p[1], p[2]};
    }

    int32_t Draw(int32_t n) { return vyx::RandomBelow(*e, n); }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

// Glow spots laid by hand from the same draws: each spot's falloff square
// added pixel by pixel, saturating, wrapped or cut at the edges.
std::vector<uint8_t> ExpectedGlow(vyx::Engine& e, const vyx::Record& r, bool tileable) {
    std::vector<uint8_t> image(e.imageBytes, 0);
    vyx::SeedRandom(e, r[3]);
    for (int n = 0; n < r[4]; ++n) {
        const int size = vyx::RandomBelow(e, r[5]) + r[6] + 1;
        const int bx = tileable ? vyx::RandomBelow(e, e.width) : vyx::RandomBelow(e, 2 * e.width) - e.width;
        const int by = tileable ? vyx::RandomBelow(e, e.height) : vyx::RandomBelow(e, 2 * e.height) - e.height;
        int c[3];
        for (int& level : c) level = vyx::RandomBelow(e, 255);
        for (int k = 0; k < 3; ++k) c[k] = r[14] ? r[9 - k] : std::max(0, c[k] + r[9 - k] - 255);
        const int step = 16777216 / size;
        for (int dy = 0; dy < size; ++dy) {
            for (int dx = 0; dx < size; ++dx) {
                int x = bx + dx, y = by + dy;
                if (tileable) {
                    x %= e.width;
                    y %= e.height;
                } else if (x < 0 || x >= e.width || y < 0 || y >= e.height) {
                    continue;
                }
                const int g = e.tables.glow[dy * step >> 16][dx * step >> 16];
                uint8_t* p = image.data() + 4 * (y * e.width + x);
                for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::min(255, p[k] + e.tables.scale[c[k]][g]));
            }
        }
    }
    return image;
}

TEST_F(Overlays, GlowSpotsFollowTheirDraws) {
    struct Case {
        bool tileable;
        int32_t sizeRange, minSize, colourMode;
    };
    // The last cases: spots larger than the image, which wrap onto themselves.
    for (const Case& c : {Case{true, 30, 4, 0}, Case{false, 30, 4, 0}, Case{true, 12, 2, 1}, Case{false, 0, 9, 1},
                          Case{true, 10, 60, 0}, Case{false, 10, 60, 1}}) {
        SCOPED_TRACE(testing::Message() << "tileable " << c.tileable << " sizes " << c.sizeRange << "+" << c.minSize);
        Render(20, {{3, 21}, {4, 14}, {5, c.sizeRange}, {6, c.minSize}, {7, 250}, {8, 160}, {9, 90}, {14, c.colourMode}},
               c.tileable);
        const std::vector<uint8_t> drawn = effecttest::Image(*e, e->canvas);
        EXPECT_GT(effecttest::Lit(*e, e->canvas).size(), 100u);
        EXPECT_EQ(drawn, ExpectedGlow(*e, record, c.tileable));
    }
}

TEST_F(Overlays, LoneRedSpotPeaksAtItsCentreAndWrapsAcrossTheEdges) {
    // Size range 0 draws 0: every spot is word 6 + 1 = 64 pixels, centre 32 in.
    Render(20, {{3, 5}, {4, 1}, {5, 0}, {6, 63}, {7, 255}, {8, 0}, {9, 0}, {14, 1}}, true);
    vyx::SeedRandom(*e, 5);
    Draw(0);
    const int bx = Draw(kW), by = Draw(kH);
    int brightest = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Colour p = Pixel(x, y);
            ASSERT_EQ(p.blue | p.green, 0);
            brightest = std::max(brightest, p.red);
        }
    }
    // Full level at the falloff's peak: 255 x 255 / 256.
    EXPECT_EQ(brightest, 254);
    EXPECT_EQ(Pixel((bx + 32) % kW, (by + 32) % kH).red, 254);
    // The spot is wider than the image is high: its rows wrap onto one another
    // and add up, and its columns continue past the right edge at the left.
    EXPECT_GT(Pixel((bx + 60) % kW, (by + 32) % kH).red, 0);

    // Without wrapping the same seed spreads spots over twice the range and cuts them.
    Render(20, {{3, 5}, {4, 1}, {5, 0}, {6, 63}, {7, 255}, {8, 0}, {9, 0}, {14, 1}}, false);
    vyx::SeedRandom(*e, 5);
    Draw(0);
    const int cx = Draw(2 * kW) - kW + 32, cy = Draw(2 * kH) - kH + 32;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool inside = std::abs(x - cx) <= 32 && std::abs(y - cy) <= 32;
            if (!inside) {
                EXPECT_EQ(Pixel(x, y).red, 0) << x << "," << y;
            }
        }
    }
}

TEST_F(Overlays, ClampedWordsAreWrittenBack) {
    Render(20, {{4, 0}, {5, -1}, {6, 5000}, {11, -500}, {12, 500}}, false);
    EXPECT_EQ(record[5], kW - 1);
    EXPECT_EQ(record[6], kW - 1);
    EXPECT_EQ(record[11], 1 - kW);
    EXPECT_EQ(record[12], kH - 1);
    EXPECT_TRUE(effecttest::Lit(*e, e->canvas).empty());  // no spots, an empty overlay

    Render(21, {{4, -1}, {5, 1000}, {11, INT_MAX}}, false);
    EXPECT_EQ(record[4], kW);
    EXPECT_EQ(record[5], kH);
    EXPECT_EQ(record[11], kW - 1);
    // A block of no size is one pixel.
    Render(21, {{4, 0}, {5, 0}}, false);
    EXPECT_EQ(record[4], 1);
    EXPECT_EQ(record[5], 1);

    Render(24, {{11, INT_MIN}, {12, -47}}, false);
    EXPECT_EQ(record[11], 1 - kW);
    EXPECT_EQ(record[12], -47);
}

TEST_F(Overlays, BlockNoiseFillsBlocksInRasterOrderAndCutsTheLastOnes) {
    Make(100, 100);
    for (int32_t colourMode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "colour mode " << colourMode);
        Render(21, {{3, 9}, {4, 16}, {5, 16}, {7, 200}, {8, 255}, {9, 100}, {14, colourMode}}, false);
        vyx::SeedRandom(*e, 9);
        for (int y0 = 0; y0 < 100; y0 += 16) {
            for (int x0 = 0; x0 < 100; x0 += 16) {
                Colour c;
                if (colourMode == 0) {
                    c.blue = std::max(0, Draw(255) + 100 - 255);
                    c.green = Draw(255);
                    c.red = std::max(0, Draw(255) + 200 - 255);
                } else {
                    const int t = Draw(255);
                    c = {t * 100 / 256, t * 255 / 256, t * 200 / 256};
                }
                // Blocks of the last column and row are 100 - 96 = 4 pixels.
                const int x1 = std::min(x0 + 16, 100), y1 = std::min(y0 + 16, 100);
                for (int y = y0; y < y1; ++y) {
                    for (int x = x0; x < x1; ++x) {
                        const Colour p = Pixel(x, y);
                        ASSERT_EQ(p.blue, c.blue) << x << "," << y;
                        ASSERT_EQ(p.green, c.green) << x << "," << y;
                        ASSERT_EQ(p.red, c.red) << x << "," << y;
                    }
                }
            }
        }
        // All 49 blocks took their draws: the generator is where the effect left it.
        const int32_t next = Draw(1000000);
        Render(21, {{3, 9}, {4, 16}, {5, 16}, {14, colourMode}}, false);
        vyx::SeedRandom(*e, 9);
        for (int i = 0; i < 49 * (colourMode == 0 ? 3 : 1); ++i) Draw(255);
        EXPECT_EQ(Draw(1000000), next);
    }
}

TEST_F(Overlays, BlockNoiseIsSoftenedWithTheRecordsEdgeRule) {
    for (bool tileable : {false, true}) {
        Render(21, {{3, 4}, {4, 3}, {5, 2}}, tileable);
        vyx::SoftenBuffer(*e, e->scratchA, 3, tileable);
        const std::vector<uint8_t> expected = effecttest::Image(*e, e->scratchA);
        Render(21, {{3, 4}, {4, 3}, {5, 2}, {6, 3}}, tileable);
        EXPECT_EQ(effecttest::Image(*e, e->scratchA), expected);
    }
}

// Mean absolute step between horizontally adjacent pixels (x, x + 1) over all
// rows, and across the seam (width - 1, 0); likewise vertically.
struct Steps {
    double inside, seam;
};
Steps ColumnSteps(const vyx::Engine& e) {
    double inside = 0, seam = 0;
    for (int y = 0; y < e.height; ++y) {
        for (int x = 0; x + 1 < e.width; ++x) inside += std::abs(At(e, e.canvas, x, y)[1] - At(e, e.canvas, x + 1, y)[1]);
        seam += std::abs(At(e, e.canvas, e.width - 1, y)[1] - At(e, e.canvas, 0, y)[1]);
    }
    return {inside / (e.height * (e.width - 1)), seam / e.height};
}
Steps RowSteps(const vyx::Engine& e) {
    double inside = 0, seam = 0;
    for (int x = 0; x < e.width; ++x) {
        for (int y = 0; y + 1 < e.height; ++y) inside += std::abs(At(e, e.canvas, x, y)[1] - At(e, e.canvas, x, y + 1)[1]);
        seam += std::abs(At(e, e.canvas, x, e.height - 1)[1] - At(e, e.canvas, x, 0)[1]);
    }
    return {inside / (e.width * (e.height - 1)), seam / e.width};
}

TEST_F(Overlays, TileableBlockNoiseTilesSeamlessly) {
    // Softened noise changes slowly from pixel to pixel; placed beside itself,
    // a tileable image must change just as slowly across the seam, while a
    // clipped one meets unrelated pixels there.
    Make(160, 120);
    for (bool tileable : {true, false}) {
        SCOPED_TRACE(testing::Message() << "tileable " << tileable);
        Render(21, {{3, 17}, {4, 2}, {5, 2}, {6, 6}, {14, 1}}, tileable);
        for (const Steps s : {ColumnSteps(*e), RowSteps(*e)}) {
            if (tileable) {
                EXPECT_LT(s.seam, 1.5 * s.inside + 0.5);
            } else {
                EXPECT_GT(s.seam, 2 * s.inside);
            }
        }
    }
}

TEST_F(Overlays, WavePatternAddsARowSineToAColumnCosine) {
    // Height 48, one wave: row y is at angle 2 pi y / 48; width 64, column x at 2 pi x / 64.
    struct Case {
        std::vector<std::pair<int, int32_t>> words;
        int x, y;
        Colour expected;
    };
    const Case cases[] = {
        {{}, 0, 0, {191, 191, 191}},     // (128 + 256) / 2 = 192, times 255 / 256
        {{}, 0, 12, {254, 254, 254}},    // (256 + 256) / 2 clamped to 255
        {{}, 32, 12, {127, 127, 127}},   // (256 + 0) / 2
        {{}, 32, 36, {0, 0, 0}},         // both troughs
        {{{7, 255}, {8, 128}, {9, 0}}, 32, 12, {0, 64, 127}},  // orange
        {{{5, 300}}, 32, 12, {254, 254, 254}},                  // rowwave 600, v clamped to 255
        {{{5, 300}}, 32, 36, {0, 0, 0}},
        {{{3, 0}, {4, 0}}, 17, 29, {191, 191, 191}},  // no waves: 128 and 2 x 128
        {{{3, 2}}, 32, 6, {127, 127, 127}},           // two waves: the crest at y = 6
        {{{7, 511}, {8, -1}, {9, 256}}, 0, 12, {255, 255, 253}},  // levels keep their low 8 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
        Render(24, c.words, false);
        const Colour p = Pixel(c.x, c.y);
        EXPECT_EQ(p.blue, c.expected.blue);
        EXPECT_EQ(p.green, c.expected.green);
        EXPECT_EQ(p.red, c.expected.red);
    }

    // Default words: grey from 0 to 255 x 254 / 256, the same whether tileable or not.
    Render(24, {}, false);
    const std::vector<uint8_t> clipped = effecttest::Image(*e, e->canvas);
    int low = 255, high = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Colour p = Pixel(x, y);
            ASSERT_EQ(p.blue, p.red);
            ASSERT_EQ(p.green, p.red);
            low = std::min(low, p.red);
            high = std::max(high, p.red);
        }
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 254);
    Render(24, {}, true);
    EXPECT_EQ(effecttest::Image(*e, e->canvas), clipped);
}

// Spot after spot of 2 x 2 pixels, each peaking on one of them, until the
// script run's budget (small here, to keep the test quick) is spent.
TEST_F(Overlays, CountlessSpotsRunUntilTheBudgetIsSpent) {
    Make(2, 2);
    record = effecttest::RecordOf(20, {{4, INT_MAX}, {5, 0}, {6, 1}, {14, 1}});
    std::memset(e->canvas, 0, e->imageBytes);
    e->drawingWorkLeft = 1 << 20;
    vyx::RunEffect(*e, record, true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel(i % 2, i / 2).red, 255);
    EXPECT_LE(e->drawingWorkLeft, 0);
}

}  // namespace
