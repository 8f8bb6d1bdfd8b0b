// Noise octaves (effect 55): lattice draws, interpolation weights, cell
// remainders, octave weights and tiling.
#include <algorithm>
#include <array>
#include <cmath>

#include "effect_test_support.h"
#include "engine/random.h"

namespace {

using effecttest::At;

constexpr int32_t kId = 55;
constexpr int kNodesPerOctave = 130 * 130;

class NoiseOctaves : public ::testing::Test {
protected:
    void Render(int width, int height, std::vector<std::pair<int, int32_t>> words, bool tileable) {
        if (!e || e->width != width || e->height != height) e = effecttest::MakeEngine(width, height);
        record = effecttest::RecordOf(kId, std::move(words));
        effecttest::Run(*e, record, tileable);
    }
    // Colour-mode-1 node values of one octave's drawn lattice, all levels
    // 255: draw number b * 130 + a is node (a, b).
    std::vector<int> OctaveNodes(int extraDraws = 0) {
        std::vector<int> nodes;
        for (int i = 0; i < kNodesPerOctave + extraDraws; ++i) nodes.push_back(255 - vyx::RandomBelow(*e, 255));
        return nodes;
    }
    int Byte(int x, int y, int c = 0) const { return At(*e, e->canvas, x, y)[c]; }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

// A byte after adding one octave's contribution with weight w.
double Add(double old, double contribution, int w) { return static_cast<int>(old + contribution * w * 0.00390625); }

int Weight(int octave) { return 128 >> octave; }

TEST_F(NoiseOctaves, EveryOctaveDrawsItsWholeLatticeWhateverTheImageSize) {
    struct Case {
        int width, height;
        int32_t colourMode, interpolation;
        int drawsPerNode;
    };
    // 800 x 600 and 300 x 260 need lattices wider or taller than the drawn 130.
    for (const Case c : {Case{256, 256, 0, 1, 3}, Case{16, 9, 0, 2, 3}, Case{1, 1, 0, 0, 3}, Case{64, 64, 1, 1, 1},
                         Case{3, 200, 7, 2, 1}, Case{800, 600, 0, 2, 3}, Case{300, 260, 1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Render(c.width, c.height, {{3, 12}, {11, c.colourMode}, {12, c.interpolation}}, false);
        const double after = vyx::RandomUnit(*e);
        vyx::SeedRandom(*e, 12);
        vyx::SkipSubtractive(e->random.a, int64_t{7} * kNodesPerOctave * c.drawsPerNode);
        EXPECT_EQ(vyx::RandomUnit(*e), after);
    }
}

// On a 2 x 2 image every octave has one 2 x 2 cell; its corners are nodes
// (0, 0), (1, 0), (0, 1), (1, 1), and its pixels weigh them by halves.
TEST_F(NoiseOctaves, TwoByTwoSumsSevenWeightedOctavesOfTheCornerNodes) {
    Render(2, 2, {{3, 30}, {11, 1}, {12, 0}}, false);
    vyx::SeedRandom(*e, 30);
    std::array<double, 4> expected{};
    for (int octave = 0; octave < 7; ++octave) {
        const std::vector<int> n = OctaveNodes();
        const double tl = n[0], tr = n[1], bl = n[130], br = n[131];
        expected[0] = Add(expected[0], tl, Weight(octave));
        expected[1] = Add(expected[1], tr * 0.5 + tl * 0.5, Weight(octave));
        expected[2] = Add(expected[2], bl * 0.5 + tl * 0.5, Weight(octave));
        const double left = bl * 0.5 + tl * 0.5, right = br * 0.5 + tr * 0.5;
        expected[3] = Add(expected[3], right * 0.5 + left * 0.5, Weight(octave));
    }
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(Byte(i % 2, i / 2, c), expected[i]) << "pixel " << i << " channel " << c;
    }

    // Tileable: the far column and row repeat node (0, 0).
    Render(2, 2, {{3, 30}, {11, 1}, {12, 0}}, true);
    vyx::SeedRandom(*e, 30);
    double corner = 0;
    for (int octave = 0; octave < 7; ++octave) corner = Add(corner, OctaveNodes()[0], Weight(octave));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Byte(i % 2, i / 2), corner) << "pixel " << i;
}

// Colour mode 0 draws blue, green, red per node, each shifted down by
// 255 - its level; mode 1 darkens the level colour by one draw per node.
TEST_F(NoiseOctaves, NodeColoursFollowTheLevels) {
    const int32_t red = 200, green = 255, blue = 40;
    for (int32_t colourMode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "colour mode " << colourMode);
        Render(2, 2, {{3, 8}, {4, red}, {5, green}, {6, blue}, {11, colourMode}}, false);
        vyx::SeedRandom(*e, 8);
        std::array<double, 3> topLeft{};
        for (int octave = 0; octave < 7; ++octave) {
            std::array<int, 3> node;
            if (colourMode == 0) {
                node[0] = std::max(0, vyx::RandomBelow(*e, 255) + blue - 255);
                node[1] = std::max(0, vyx::RandomBelow(*e, 255) + green - 255);
                node[2] = std::max(0, vyx::RandomBelow(*e, 255) + red - 255);
                vyx::SkipSubtractive(e->random.a, 3 * (kNodesPerOctave - 1));
            } else {
                const int t = vyx::RandomBelow(*e, 255);
                node = {std::max(0, blue - t), std::max(0, green - t), std::max(0, red - t)};
                vyx::SkipSubtractive(e->random.a, kNodesPerOctave - 1);
            }
            for (int c = 0; c < 3; ++c) topLeft[c] = Add(topLeft[c], node[c], Weight(octave));
        }
        for (int c = 0; c < 3; ++c) EXPECT_EQ(Byte(0, 0, c), topLeft[c]) << "channel " << c;
    }
}

// Row 0 of a W x 2 image in linear mode: node (a, 0) is draw a, cells are
// cw wide but the last absorbs the remainder, and weights are single
// precision. A lattice that needs gw + 2 > 130 columns takes its extra ones
// from the draws after the 130 x 130, row by row over 130 rows.
// Nodes past the 130 drawn each way repeat the drawn block (a mod 130), and
// a tileable lattice's column gw repeats column 0.
TEST_F(NoiseOctaves, LinearRowsWeighNeighbourNodesAcrossCellsAndRemainders) {
    // 100: cells of 50, 25, 12, 6, 3, 2, 2 (the last cells 16 and 4 wide);
    // 300: cells of 150, 75, 37, 18, 9, 4, 2 (at 37 the 8th cell is 41 wide;
    // at 2 the lattice has 150 columns).
    for (const bool tileable : {false, true}) {
        for (int width : {100, 300}) {
            SCOPED_TRACE(testing::Message() << "width " << width << (tileable ? " tileable" : ""));
            Render(width, 2, {{3, 77}, {11, 1}, {12, 0}}, tileable);
            vyx::SeedRandom(*e, 77);
            std::vector<double> expected(width, 0.0);
            int cw = width;
            for (int octave = 0; octave < 7; ++octave) {
                cw = std::max(cw / 2, 2);
                const int gw = width / cw;
                const std::vector<int> n = OctaveNodes();
                const auto node = [&](int a) { return n[(tileable && a == gw ? 0 : a) % 130]; };
                for (int a = 0; a < gw; ++a) {
                    const int cellw = (a == gw - 1) ? width - a * cw : cw;
                    for (int i = 0; i < cellw; ++i) {
                        const double h = static_cast<float>(static_cast<double>(i) / cellw);
                        const double rest = static_cast<float>(1 - static_cast<double>(i) / cellw);
                        const int x = a * cw + i;
                        expected[x] = Add(expected[x], node(a + 1) * h + node(a) * rest, Weight(octave));
                    }
                }
            }
            for (int x = 0; x < width; ++x) ASSERT_EQ(Byte(x, 0), expected[x]) << "x " << x;
        }
    }
}

// The cubic through p0 .. p3 at t (p1 at 0, p2 at 1): p1 + (p2 - p0) t +
// ((p0 - p1) - Q) t^2 + Q t^3 with Q = (p3 - p2) - (p0 - p1).
double Cubic(double p0, double p1, double p2, double p3, double t) {
    const double q = (p3 - p2) - (p0 - p1);
    return p1 + (p2 - p0) * t + ((p0 - p1) - q) * (t * t) + q * (t * t * t);
}

// On a 2 x 2 image the one cell reads lattice columns and rows -1 .. 2, the
// negative ones raised to 0. Each row first runs the cubic down the four
// columns at t (0, then 0.5), rounding each to single precision, then across
// them at s (0, then 0.5), with the cross term Q rounded too.
TEST_F(NoiseOctaves, BicubicCellsFollowTheCubicThroughFourNodes) {
    Render(2, 2, {{3, 41}, {11, 1}, {12, 2}}, false);
    vyx::SeedRandom(*e, 41);
    std::array<double, 4> expected{};
    for (int octave = 0; octave < 7; ++octave) {
        const std::vector<int> n = OctaveNodes();
        const auto node = [&](int a, int b) { return n[std::max(b, 0) * 130 + std::max(a, 0)]; };
        for (int y = 0; y < 2; ++y) {
            const double t = 0.5 * y;
            std::array<float, 4> v;
            for (int k = -1; k <= 2; ++k) {
                v[k + 1] = static_cast<float>(Cubic(node(k, -1), node(k, 0), node(k, 1), node(k, 2), t));
            }
            const float q = static_cast<float>((double{v[3]} - v[2]) - (double{v[0]} - v[1]));
            for (int x = 0; x < 2; ++x) {
                const double s = 0.5 * x;
                const double value =
                    v[1] + (double{v[2]} - v[0]) * s + ((double{v[0]} - v[1]) - q) * (s * s) + q * (s * s * s);
                expected[2 * y + x] = Add(expected[2 * y + x], std::clamp(static_cast<int>(value), 0, 255),
                                          Weight(octave));
            }
        }
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Byte(i % 2, i / 2), expected[i]) << "pixel " << i;
}

TEST_F(NoiseOctaves, LevelsOf255KeepEveryChannelAtMost247) {
    Render(256, 256, {}, false);
    const std::vector<uint8_t> image = effecttest::Image(*e, e->canvas);
    int brightest = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        if (i % 4 != 3) brightest = std::max(brightest, int{image[i]});
    }
    EXPECT_LE(brightest, 247);
    EXPECT_GT(brightest, 150);
}

TEST_F(NoiseOctaves, ColourModeOneWithEqualLevelsIsGrey) {
    for (int32_t interpolation : {0, 1, 2}) {
        Render(90, 70, {{3, 3}, {11, 1}, {12, interpolation}}, false);
        for (int y = 0; y < 70; ++y) {
            for (int x = 0; x < 90; ++x) {
                ASSERT_EQ(Byte(x, y, 1), Byte(x, y, 0));
                ASSERT_EQ(Byte(x, y, 2), Byte(x, y, 0));
            }
        }
    }
}

TEST_F(NoiseOctaves, TileableNoiseTilesSeamlessly) {
    // 300 x 260 needs lattices wider and taller than 130 nodes.
    for (auto [w, h] : {std::pair{128, 96}, std::pair{300, 260}}) {
        for (int32_t interpolation : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << ", interpolation " << interpolation);
            Render(w, h, {{3, 6}, {12, interpolation}}, true);
            effecttest::ExpectTilesSeamlessly(*e);
        }
    }
    Render(128, 96, {{3, 6}}, false);
    EXPECT_GT(effecttest::ColumnStep(*e, 127, 0, 0), 2 * effecttest::ColumnStep(*e, 63, 64, 0));
}

// Each band of rows sums all seven octaves itself: every mode, on an image
// whose halvings leave remainders for the last cells, gives the one-thread
// bytes on any thread count.
TEST_F(NoiseOctaves, BandsOfRowsGiveTheOneThreadSum) {
    for (int32_t interpolation : {0, 1, 2}) {
        for (bool tileable : {false, true}) {
            SCOPED_TRACE(testing::Message() << "interpolation " << interpolation << " tileable " << tileable);
            std::vector<uint8_t> one;
            for (int32_t threads : {1, 2, 3, 7}) {
                e = effecttest::MakeEngine(61, 45);
                e->threads = threads;
                e->minParallelPixels = 0;
                Render(61, 45, {{3, 8}, {12, interpolation}}, tileable);
                const std::vector<uint8_t> image = effecttest::Image(*e, e->canvas);
                if (threads == 1) one = image;
                EXPECT_EQ(image, one) << threads << " threads";
            }
        }
    }
}

}  // namespace
