// Plasma clouds (effect 5): seeds, midpoint displacement, corner repair,
// palette, levels and tiling.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "effect_test_support.h"
#include "engine/random.h"

namespace {

using effecttest::At;

constexpr int32_t kId = 5;

class PlasmaClouds : public ::testing::Test {
protected:
    // Grey output (levels 256 leave the clouds as they are) unless words say otherwise.
    void Render(int width, int height, std::vector<std::pair<int, int32_t>> words, bool tileable) {
        if (!e || e->width != width || e->height != height) e = effecttest::MakeEngine(width, height);
        words.insert(words.begin(), {{5, 256}, {6, 256}, {7, 256}});
        record = effecttest::RecordOf(kId, std::move(words));
        effecttest::Run(*e, record, tileable);
    }
    int Grey(int x, int y) const { return At(*e, e->canvas, x, y)[0]; }
    std::vector<int32_t> Draws(int32_t seed, int count, int32_t bound) {
        vyx::SeedRandom(*e, seed);
        std::vector<int32_t> draws;
        for (int i = 0; i < count; ++i) draws.push_back(vyx::RandomBelow(*e, bound));
        return draws;
    }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(PlasmaClouds, TwoByTwoIsItsSeedsWithTheCornersRepaired) {
    for (bool tileable : {false, true}) {
        SCOPED_TRACE(testing::Message() << "tileable " << tileable);
        Render(2, 2, {{3, 4}}, tileable);
        const double after = vyx::RandomUnit(*e);
        // Seeds in order: (0, 0), (1, 1), (1, 0), (0, 1), then (1, 1) twice more.
        const std::vector<int32_t> seeds = Draws(4, 6, 255);
        ASSERT_EQ(std::count(seeds.begin(), seeds.end(), 0), 0);
        // Nothing was left to compute, so the subdivision drew nothing.
        EXPECT_EQ(vyx::RandomUnit(*e), after);
        // The corner repair copies (1, 0) into (1, 1), then (1, 1) into (1, 0),
        // then (0, 0) into (0, 1).
        EXPECT_EQ(Grey(0, 0), seeds[0]);
        EXPECT_EQ(Grey(1, 0), seeds[2]);
        EXPECT_EQ(Grey(1, 1), seeds[2]);
        EXPECT_EQ(Grey(0, 1), seeds[0]);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                const uint8_t* p = At(*e, e->canvas, x, y);
                EXPECT_EQ(p[1], p[0]);
                EXPECT_EQ(p[2], p[0]);
                EXPECT_EQ(At(*e, e->scratchA, x, y)[3], 0);
            }
        }
    }
}

// On a 5 x 1 image the seeds land on columns 0, 4, 4, 0, 2, 3; the only
// pixel left is column 1, the midpoint of the edge from 0 to 2. With one row
// there is no corner repair.
TEST_F(PlasmaClouds, MidpointIsTheMeanOfItsEndsDisplacedByRoughnessTimesLength) {
    struct Case {
        int32_t roughness;
        bool tileable;
    };
    for (const Case c : {Case{0, false}, Case{50, true}, Case{50, false}, Case{-3000, false}, Case{3000, true},
                         Case{INT_MAX, false}}) {
        SCOPED_TRACE(testing::Message() << "roughness " << c.roughness);
        Render(5, 1, {{3, 9}, {4, c.roughness}}, c.tileable);
        const std::vector<int32_t> seeds = Draws(9, 6, 255);
        ASSERT_EQ(std::count(seeds.begin(), seeds.end(), 0), 0);
        const int32_t r = vyx::RandomBelow(*e, 8);
        // The roughness product wraps as 32-bit arithmetic does.
        const uint32_t sum = static_cast<uint32_t>((seeds[3] + seeds[4]) * 128) +
                             static_cast<uint32_t>(r - 4) * 2u * static_cast<uint32_t>(c.roughness);
        const int32_t mid = std::clamp(static_cast<int32_t>(sum) / 256, 1, 255);
        EXPECT_EQ(Grey(0, 0), seeds[3]);
        EXPECT_EQ(Grey(1, 0), mid);
        EXPECT_EQ(Grey(2, 0), seeds[4]);
        EXPECT_EQ(Grey(3, 0), seeds[5]);
        EXPECT_EQ(Grey(4, 0), seeds[2]);
    }
}

TEST_F(PlasmaClouds, LevelsScaleEachChannelThroughTheScaleTable) {
    // A rough field reaches 255, which levels of 255 bring down to 254.
    Render(64, 48, {{3, 21}, {4, 3000}}, false);
    const std::vector<uint8_t> grey = effecttest::Image(*e, e->canvas);
    struct Case {
        int32_t red, green, blue;  // words 5, 6, 7
        int rowBlue, rowGreen, rowRed;
    };
    for (const Case c : {Case{255, 255, 255, 255, 255, 255}, Case{256, 0, 0, 0, 0, 256},
                         Case{600, -7, 100, 100, 0, 523}, Case{INT_MIN, INT_MAX, 523, 523, 523, 0}}) {
        SCOPED_TRACE(testing::Message() << "levels " << c.red << ", " << c.green << ", " << c.blue);
        Render(64, 48, {{3, 21}, {4, 3000}, {5, c.red}, {6, c.green}, {7, c.blue}}, false);
        int brightest = 0;
        for (size_t i = 0; i < grey.size(); i += 4) {
            ASSERT_EQ(e->canvas[i], e->tables.scale[c.rowBlue][grey[i]]);
            ASSERT_EQ(e->canvas[i + 1], e->tables.scale[c.rowGreen][grey[i]]);
            ASSERT_EQ(e->canvas[i + 2], e->tables.scale[c.rowRed][grey[i]]);
            brightest = std::max(brightest, int{e->canvas[i]});
        }
        if (c.blue == 255) {
            EXPECT_EQ(brightest, 254);
        }
        // Out-of-table levels are read as the nearest row, not written back.
        EXPECT_EQ(record[5], c.red);
        EXPECT_EQ(record[6], c.green);
    }
}

// The palette's 16 knots are the draws that follow the subdivision, so the
// grey field under the colours is the grey image of the same seed.
TEST_F(PlasmaClouds, PaletteColoursTheSameGreyField) {
    for (bool tileable : {false, true}) {
        SCOPED_TRACE(testing::Message() << "tileable " << tileable);
        Render(40, 30, {{3, 5}, {4, 80}}, tileable);
        const std::vector<uint8_t> grey = effecttest::Image(*e, e->canvas);
        std::array<double, 17> knots{};
        for (int k = 0; k < 16; ++k) knots[k] = vyx::RandomBelow(*e, 255);
        std::array<int, 768> palette{};
        for (int i = 0; i < 768; ++i) {
            const double t = (1 - std::cos(i % 48 * 3.141592653589793 / 48)) * 0.5;
            palette[i] = static_cast<int>(knots[i / 48] * (1 - t) + knots[i / 48 + 1] * t);
        }
        Render(40, 30, {{3, 5}, {4, 80}, {12, 0}}, tileable);
        for (size_t i = 0; i < grey.size(); i += 4) {
            const int blue = palette[grey[i]];
            ASSERT_EQ(e->canvas[i], blue);
            ASSERT_EQ(e->canvas[i + 1], palette[256 + blue]);
            ASSERT_EQ(e->canvas[i + 2], palette[512 + blue]);
        }
    }
}

TEST_F(PlasmaClouds, TileableCloudsTileSeamlessly) {
    Render(96, 64, {{3, 2}, {4, 30}}, true);
    effecttest::ExpectTilesSeamlessly(*e);
    // The same measure sees the seam of clouds that clamp at the edges.
    Render(96, 64, {{3, 2}, {4, 30}}, false);
    EXPECT_GT(effecttest::ColumnStep(*e, 95, 0, 0), 2 * effecttest::ColumnStep(*e, 47, 48, 0));
}

TEST_F(PlasmaClouds, EveryPixelIsComputedAndTheSameSeedGivesTheSameClouds) {
    Render(123, 77, {{3, 17}}, false);
    const std::vector<uint8_t> first = effecttest::Image(*e, e->canvas);
    for (size_t i = 0; i < first.size(); i += 4) ASSERT_NE(first[i], 0) << "pixel " << i / 4;
    Render(123, 77, {{3, 17}}, false);
    EXPECT_EQ(effecttest::Image(*e, e->canvas), first);
}

}  // namespace
