// Colour field (11): the grid draws, where cells fall, the interpolation
// weights of all three modes, and seamless tiling.
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "effect_test_support.h"

namespace {

constexpr int kField = 11;
constexpr int kLinear = 0;
constexpr int kCosine = 1;
constexpr int kBicubic = 2;

using Words = std::vector<std::pair<int, int32_t>>;
using Colour = std::array<int, 3>;  // B, G, R

class ColourField : public ::testing::Test {
protected:
    void Make(int width, int height) { e = effecttest::MakeEngine(width, height); }

    void Render(Words words, bool tileable) {
        record = effecttest::RecordOf(kField, std::move(words));
        effecttest::Run(*e, record, tileable);
    }

    // The first 66 x 66 grid colours of a seed with full levels: three draws
    // each, blue first, row by row.
    std::vector<Colour> DrawnGrid(int32_t seed) {
        vyx::SeedRandom(*e, seed);
        std::vector<Colour> grid(66 * 66);
        for (Colour& c : grid) {
            for (int& channel : c) channel = vyx::RandomBelow(*e, 255);
        }
        return grid;
    }

    int Channel(int x, int y, int c) const { return effecttest::At(*e, e->canvas, x, y)[c]; }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(ColourField, WordsAreClampedAndWrittenBack) {
    Make(256, 128);
    struct Case {
        Words words;
        int32_t cellWidth, cellHeight, xOffset, yOffset;
    };
    for (const Case& c : {Case{{{4, 1}, {5, 1}}, 4, 2, 0, 0}, Case{{{4, 1000}, {5, 1000}}, 128, 64, 0, 0},
                          Case{{{4, -1}, {5, INT_MIN}, {10, 1000}, {11, -1000}}, 128, 64, 255, -127},
                          Case{{{4, 100}, {5, 7}, {10, -256}, {11, 127}}, 100, 7, -255, 127}}) {
        Render(c.words, false);
        EXPECT_EQ(record[4], c.cellWidth);
        EXPECT_EQ(record[5], c.cellHeight);
        EXPECT_EQ(record[10], c.xOffset);
        EXPECT_EQ(record[11], c.yOffset);
    }
}

// A cell size of 0 (an image under 2 pixels, or under 64 with a zero word)
// leaves everything alone, scratch A included.
TEST_F(ColourField, ZeroCellSizesDoNothing) {
    for (auto [width, height, cellWidth, cellHeight] :
         std::vector<std::array<int, 4>>{{1, 1, 64, 64}, {40, 40, 0, 8}, {40, 40, 8, 0}, {1, 100, 64, 64}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        Make(width, height);
        std::memset(e->scratchA, 0x33, e->imageBytes);
        std::memset(e->canvas, 0x44, e->imageBytes);
        record = effecttest::RecordOf(kField, {{4, cellWidth}, {5, cellHeight}});
        vyx::RunEffect(*e, record, false);
        EXPECT_EQ(effecttest::Image(*e, e->canvas), std::vector<uint8_t>(e->imageBytes, 0x44));
        EXPECT_EQ(effecttest::Image(*e, e->scratchA), std::vector<uint8_t>(e->imageBytes, 0x33));
    }
}

// 300 x 160 in 64-pixel cells: 4 x 2 cells; the last column of cells is
// 300 - 192 = 108 wide and the last row 160 - 64 = 96 high. Every cell starts
// at its grid colour; exact weights 1/4 and 1/2 pin the blend.
TEST_F(ColourField, LinearCellsBlendTheirCorners) {
    Make(300, 160);
    for (bool tileable : {false, true}) {
        SCOPED_TRACE(testing::Message() << "tileable " << tileable);
        Render({{3, 17}, {14, kLinear}}, tileable);
        const std::vector<Colour> grid = DrawnGrid(17);
        // Tileable grids repeat column 0 at column 4 and row 0 at row 2.
        const auto g = [&](int a, int b, int c) {
            if (tileable && a == 4) a = 0;
            if (tileable && b == 2) b = 0;
            return grid[b * 66 + a][c];
        };
        for (int b = 0; b < 2; ++b) {
            for (int a = 0; a < 4; ++a) {
                const int x0 = 64 * a, y0 = 64 * b;
                const int w = a == 3 ? 108 : 64, h = b == 1 ? 96 : 64;
                for (int c = 0; c < 3; ++c) {
                    SCOPED_TRACE(testing::Message() << "cell " << a << ", " << b << " channel " << c);
                    const int tl = g(a, b, c), tr = g(a + 1, b, c), bl = g(a, b + 1, c);
                    EXPECT_EQ(Channel(x0, y0, c), tl);
                    EXPECT_EQ(Channel(x0 + w / 2, y0, c), (tl + tr) / 2);
                    EXPECT_EQ(Channel(x0 + w / 4, y0, c), (3 * tl + tr) / 4);
                    EXPECT_EQ(Channel(x0, y0 + h / 2, c), (tl + bl) / 2);
                }
            }
        }
    }
}

// The cosine ease: weight 1/2 at the middle as in linear mode, but only
// (1 - cos(pi/4)) / 2 = 0.1464... a quarter of the way in.
TEST_F(ColourField, CosineCellsEaseBetweenTheirCorners) {
    Make(256, 128);
    Render({{3, 5}}, false);
    const std::vector<Colour> grid = DrawnGrid(5);
    for (int a = 0; a < 4; ++a) {
        for (int c = 0; c < 3; ++c) {
            const int tl = grid[a][c], tr = grid[a + 1][c];
            EXPECT_EQ(Channel(64 * a, 0, c), tl);
            EXPECT_EQ(Channel(64 * a + 32, 0, c), (tl + tr) / 2);
            EXPECT_NEAR(Channel(64 * a + 16, 0, c), tl + (tr - tl) * 0.14644660940672624, 1.0);
        }
    }
}

// Bicubic cells pass through their grid colours; halfway between two of them
// the cubic weighs the four neighbours -1/8, 5/8, 5/8, -1/8, truncated and
// clamped. Neighbours before the grid's start are column (row) 0, or wrap.
TEST_F(ColourField, BicubicCellsUseCubicWeights) {
    Make(256, 192);  // 4 x 3 cells
    const int gw = 4, gh = 3;
    for (bool tileable : {false, true}) {
        SCOPED_TRACE(testing::Message() << "tileable " << tileable);
        Render({{3, 23}, {14, kBicubic}}, tileable);
        const std::vector<Colour> grid = DrawnGrid(23);
        const auto g = [&](int a, int b, int c) {
            if (tileable) {
                a = (a + gw) % gw;
                b = (b + gh) % gh;
            }
            return grid[std::max(b, 0) * 66 + std::max(a, 0)][c];
        };
        const auto halfway = [](int p0, int p1, int p2, int p3) {
            return std::clamp(static_cast<int>((-p0 + 5 * p1 + 5 * p2 - p3) / 8.0), 0, 255);
        };
        for (int b = 0; b < gh; ++b) {
            for (int a = 0; a < gw; ++a) {
                for (int c = 0; c < 3; ++c) {
                    SCOPED_TRACE(testing::Message() << "cell " << a << ", " << b << " channel " << c);
                    EXPECT_EQ(Channel(64 * a, 64 * b, c), g(a, b, c));
                    EXPECT_EQ(Channel(64 * a + 32, 64 * b, c),
                              halfway(g(a - 1, b, c), g(a, b, c), g(a + 1, b, c), g(a + 2, b, c)));
                    EXPECT_EQ(Channel(64 * a, 64 * b + 32, c),
                              halfway(g(a, b - 1, c), g(a, b, c), g(a, b + 1, c), g(a, b + 2, c)));
                }
            }
        }
    }
}

// Largest change between neighbouring pixels: inside the image, and across
// the wrap from the last column (row) to the first.
struct Steps {
    int inside = 0;
    int acrossWrap = 0;
};

Steps NeighbourSteps(const vyx::Engine& e, bool across) {
    Steps s;
    const int along = across ? e.width : e.height;
    const int other = across ? e.height : e.width;
    for (int j = 0; j < other; ++j) {
        for (int i = 0; i < along; ++i) {
            const int next = (i + 1) % along;
            const uint8_t* p = across ? effecttest::At(e, e.canvas, i, j) : effecttest::At(e, e.canvas, j, i);
            const uint8_t* q = across ? effecttest::At(e, e.canvas, next, j) : effecttest::At(e, e.canvas, j, next);
            for (int c = 0; c < 3; ++c) {
                int& step = next == 0 ? s.acrossWrap : s.inside;
                step = std::max(step, std::abs(p[c] - q[c]));
            }
        }
    }
    return s;
}

TEST_F(ColourField, TileableFieldsTileSeamlessly) {
    Make(300, 200);  // cells that do not divide the image: the last ones are larger
    for (int mode : {kLinear, kCosine, kBicubic}) {
        for (bool tileable : {true, false}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " tileable " << tileable);
            Render({{3, 3}, {14, mode}}, tileable);
            for (bool across : {true, false}) {
                const Steps s = NeighbourSteps(*e, across);
                if (tileable) {
                    EXPECT_LE(s.acrossWrap, s.inside + 1);
                } else {
                    EXPECT_GT(s.acrossWrap, 2 * s.inside);
                }
            }
        }
    }
}

TEST_F(ColourField, ColourModeOneDarkensTheLevelColour) {
    Make(256, 128);
    Render({{13, 1}, {6, 255}, {7, 255}, {8, 255}}, false);
    for (int y = 0; y < 128; y += 7) {
        for (int x = 0; x < 256; x += 5) {
            EXPECT_EQ(Channel(x, y, 0), Channel(x, y, 1));
            EXPECT_EQ(Channel(x, y, 1), Channel(x, y, 2));
        }
    }
    // One draw per entry, the level words less it: red 200, green 100, blue 0.
    Render({{3, 9}, {13, 1}, {6, 200}, {7, 100}, {8, 0}, {14, kLinear}}, false);
    vyx::SeedRandom(*e, 9);
    const int t = vyx::RandomBelow(*e, 255);
    EXPECT_EQ(Channel(0, 0, 0), 0);
    EXPECT_EQ(Channel(0, 0, 1), std::max(0, 100 - t));
    EXPECT_EQ(Channel(0, 0, 2), std::max(0, 200 - t));
}

// The draws cover exactly the 66 x 66 grid on a large image. On a small one
// with small cells the grid needs more entries: they are drawn after those,
// which keep their colours.
// The draws cover 66 x 66 entries whatever the grid in use, so the generator
// ends at the same place at every size.
TEST_F(ColourField, DrawsCoverTheGrid) {
    for (const int size : {256, 100, 1000}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        Make(size, size);
        Render({{3, 31}, {4, 1}, {5, 1}, {14, kLinear}}, false);
        const int32_t next = vyx::RandomBelow(*e, 1 << 30);
        DrawnGrid(31);
        EXPECT_EQ(vyx::RandomBelow(*e, 1 << 30), next);
    }
}

// Entries past the drawn 66 x 66 repeat its last column and row; a tileable
// grid's column gw and row gh then repeat column 0 and row 0.
TEST_F(ColourField, EntriesBeyondTheDrawnGridRepeatItsEdge) {
    // One-pixel cells on 100 x 100: every pixel is its entry.
    Make(100, 100);
    Render({{3, 31}, {4, 1}, {5, 1}, {14, kLinear}}, false);
    std::vector<Colour> grid = DrawnGrid(31);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            ASSERT_EQ(Channel(x, y, 2), grid[std::min(y, 65) * 66 + std::min(x, 65)][2]) << x << ", " << y;
        }
    }
    // Two-pixel cells on 140 x 4: 70 columns; the odd pixels of row 0 halve
    // their two corners, the last one reading entry (70, 0).
    for (const bool tileable : {false, true}) {
        SCOPED_TRACE(tileable ? "tileable" : "clipped");
        Make(140, 4);
        Render({{3, 31}, {4, 2}, {5, 2}, {14, kLinear}}, tileable);
        grid = DrawnGrid(31);
        const auto entry = [&](int a) { return grid[(tileable && a == 70) ? 0 : std::min(a, 65)][1]; };
        for (int a = 0; a < 70; ++a) {
            EXPECT_EQ(Channel(2 * a + 1, 0, 1), (entry(a) + entry(a + 1)) / 2) << "cell " << a;
        }
    }
}

// Bands of rows fill their cuts of the cells: every mode, with the last cell
// row absorbing a remainder, gives the one-thread bytes on any thread count.
TEST_F(ColourField, BandsOfRowsGiveTheOneThreadField) {
    for (int32_t mode : {kLinear, kCosine, kBicubic}) {
        for (bool tileable : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " tileable " << tileable);
            std::vector<uint8_t> one;
            for (int32_t threads : {1, 2, 3, 7}) {
                Make(53, 47);
                e->threads = threads;
                e->minParallelPixels = 0;
                Render({{3, 5}, {4, 7}, {5, 6}, {14, mode}}, tileable);
                const std::vector<uint8_t> image = effecttest::Image(*e, e->canvas);
                if (threads == 1) one = image;
                EXPECT_EQ(image, one) << threads << " threads";
            }
        }
    }
}

}  // namespace
