// Kaleidoscope (49) and its triangle filler: which pixels a triangle covers,
// the symmetry and coverage of both sets, wrapping, clamps and hostile words.
#include <algorithm>
#include <climits>

#include "effect_test_support.h"
#include "effects/transforms/resampling.h"

namespace {

using effecttest::FillRandom;
using effecttest::Lit;
using effecttest::Pixel;
using vyx::TriangleVertex;

uint32_t CanvasAt(const vyx::Engine& e, int x, int y) { return e.pixelRow(e.canvas, y)[x]; }

class TriangleFiller : public ::testing::Test {
protected:
    void SetUp() override {
        e = effecttest::MakeEngine(8, 8);
        // A white source: every covered pixel turns white wherever it samples.
        std::memset(e->scratchA, 0xFF, e->imageBytes);
    }

    std::set<Pixel> Fill(TriangleVertex a, TriangleVertex b, TriangleVertex c) {
        std::memset(e->canvas, 0, e->imageBytes);
        vyx::RasterizeTriangle(*e, a, b, c);
        return Lit(*e, e->canvas);
    }

    std::unique_ptr<vyx::Engine> e;
};

TEST_F(TriangleFiller, CoversPixelsByTheTopLeftRule) {
    std::set<Pixel> expected;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4 - y; ++x) expected.insert({x, y});
    }
    // Any order of corners; the corner (4, 0) itself is not drawn.
    EXPECT_EQ(Fill({0, 0, 0, 0}, {4, 0, 0, 0}, {0, 4, 0, 0}), expected);
    EXPECT_EQ(Fill({0, 4, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0}), expected);
}

TEST_F(TriangleFiller, DrawsNothingWithoutAWholeRowOrArea) {
    // ceil(0.2) = 1 is not below floor(0.8) = 0.
    EXPECT_TRUE(Fill({0, 0.2f, 0, 0}, {3, 0.2f, 0, 0}, {0, 0.8f, 0, 0}).empty());
    // Corners on one line.
    EXPECT_TRUE(Fill({1, 0, 0, 0}, {1, 2, 0, 0}, {1, 5, 0, 0}).empty());
    EXPECT_TRUE(Fill({0, 0, 0, 0}, {2, 2, 0, 0}, {5, 5, 0, 0}).empty());
}

TEST_F(TriangleFiller, WrapsOnceAndWritesNothingFurtherOut) {
    // Columns -2 and -1 wrap to 6 and 7.
    EXPECT_EQ(Fill({-2, 0, 0, 0}, {1, 0, 0, 0}, {-2, 3, 0, 0}),
              (std::set<Pixel>{{6, 0}, {7, 0}, {0, 0}, {6, 1}, {7, 1}, {6, 2}}));
    // Two widths out: no pixel can be brought inside by one wrap.
    EXPECT_TRUE(Fill({16, 0, 0, 0}, {24, 0, 0, 0}, {16, 8, 0, 0}).empty());
    EXPECT_TRUE(Fill({0, -17, 0, 0}, {8, -17, 0, 0}, {0, -9, 0, 0}).empty());
}

TEST_F(TriangleFiller, InterpolatesSourcePositionsAcrossTheTriangle) {
    FillRandom(*e, e->canvas, 11);
    std::memcpy(e->scratchA, e->canvas, e->imageBytes);
    const std::vector<uint8_t> picture = effecttest::Image(*e, e->canvas);
    std::memset(e->canvas, 0, e->imageBytes);
    // Target (x, y) takes source (7 - y, x): a quarter turn, sampled at whole pixels.
    vyx::RasterizeTriangle(*e, {0, 0, 7, 0}, {8, 0, 7, 8}, {0, 8, -1, 0});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8 - y; ++x) {
            uint32_t source;
            std::memcpy(&source, picture.data() + ((x * 8) + 7 - y) * 4, 4);
            ASSERT_EQ(CanvasAt(*e, x, y), source & 0xFFFFFFu) << x << "," << y;
        }
    }
}

class KaleidoscopeEffect : public ::testing::Test {
protected:
    // A fresh picture on a canvas of this size; the engine is kept while the size is.
    void Start(int width, int height) {
        if (!e || e->width != width || e->height != height) e = effecttest::MakeEngine(width, height);
        FillRandom(*e, e->canvas, 11);
        before = effecttest::Image(*e, e->canvas);
    }

    void Apply(std::vector<std::pair<int, int32_t>> words) {
        record = effecttest::RecordOf(49, std::move(words));
        vyx::RunEffect(*e, record, false);
    }

    uint32_t Before(int x, int y) const {
        uint32_t p;
        std::memcpy(&p, before.data() + (static_cast<size_t>(y) * e->width + x) * 4, 4);
        return p;
    }

    std::unique_ptr<vyx::Engine> e;
    std::vector<uint8_t> before;
    vyx::Record record;
};

TEST_F(KaleidoscopeEffect, SquareSetHasEightfoldSymmetryInEveryCell) {
    Start(256, 256);
    Apply({});  // 2 cells per side, square set, source at (0, 0)
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const uint32_t c = CanvasAt(*e, x, y) & 0xFFFFFFu;
            // Fourth bytes stay; the cell repeats every 128 pixels and mirrors
            // about its middle (64) and its diagonal.
            ASSERT_EQ(CanvasAt(*e, x, y) >> 24, Before(x, y) >> 24);
            ASSERT_EQ(c, CanvasAt(*e, (x + 128) & 255, y) & 0xFFFFFFu) << x << "," << y;
            ASSERT_EQ(c, CanvasAt(*e, x, (y + 128) & 255) & 0xFFFFFFu) << x << "," << y;
            ASSERT_EQ(c, CanvasAt(*e, (128 - x) & 255, y) & 0xFFFFFFu) << x << "," << y;
            ASSERT_EQ(c, CanvasAt(*e, x, (128 - y) & 255) & 0xFFFFFFu) << x << "," << y;
            ASSERT_EQ(c, CanvasAt(*e, y, x) & 0xFFFFFFu) << x << "," << y;
        }
    }
    // The wedge below the source square's diagonal, unscaled.
    for (int y = 0; y <= 64; ++y) {
        for (int x = 0; x <= 64; ++x) {
            ASSERT_EQ(CanvasAt(*e, x, y) & 0xFFFFFFu, Before(std::min(x, y), std::max(x, y)) & 0xFFFFFFu);
        }
    }
}

TEST_F(KaleidoscopeEffect, SourceRegionPastTheRightEdgeWraps) {
    Start(256, 256);
    Apply({{3, 200}, {5, 1}});
    // Below the target diagonal the piece is the source region unturned.
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x <= y; ++x) {
            ASSERT_EQ(CanvasAt(*e, x, y) & 0xFFFFFFu, Before((200 + x) % 256, y) & 0xFFFFFFu) << x << "," << y;
        }
    }
}

TEST_F(KaleidoscopeEffect, TriangularSetCoversTheCanvasAcrossItsWrap) {
    Start(300, 200);
    // The source region (about 50 x 50 pixels at 2 cells) in one colour, the rest in another.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) e->pixelRow(e->canvas, y)[x] = x < 52 && y < 52 ? 0x123456u : 0xFEDCBAu;
    }
    Apply({{6, 1}});
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) ASSERT_EQ(CanvasAt(*e, x, y), 0x123456u) << x << "," << y;
    }
}

TEST_F(KaleidoscopeEffect, RowBandsOnWorkersDrawWhatOneThreadDraws) {
    // Pieces overlap on their edges and reach past the bottom, wrapping onto
    // rows of other bands; many cells make thin pieces and long thin canvases
    // make cells pile up past the edge.
    const std::vector<std::pair<int, int32_t>> cases[] = {
        {}, {{6, 1}}, {{3, 40}, {4, 90}, {5, 7}, {6, 1}}, {{3, 9}, {4, 3}, {5, -1}, {6, 0}}, {{5, -1}, {6, 1}},
    };
    const std::pair<int, int> sizes[] = {{131, 77}, {47, 301}, {400, 33}};
    for (auto [width, height] : sizes) {
        for (const auto& words : cases) {
            std::vector<uint8_t> images[2];
            for (int32_t threads : {1, 3}) {
                Start(width, height);
                e->threads = threads;
                e->minParallelPixels = 0;
                Apply(words);
                images[threads == 1 ? 0 : 1] = effecttest::Image(*e, e->canvas);
            }
            ASSERT_EQ(images[1], images[0]) << width << " x " << height << ", cells " << record[5];
        }
    }
}

TEST_F(KaleidoscopeEffect, CellCountIsClampedAndWrittenBack) {
    Start(320, 240);
    Apply({{5, 100}, {3, -1}, {4, INT_MAX}});
    EXPECT_EQ(record[5], 20);
    EXPECT_EQ(record[3], 319);
    EXPECT_EQ(record[4], 239);
    // Under 16 pixels each way there are no cells: nothing is drawn.
    Start(15, 15);
    Apply({});
    EXPECT_EQ(record[5], 0);
    EXPECT_EQ(effecttest::Image(*e, e->canvas), before);
}

TEST_F(KaleidoscopeEffect, HostileWordsStayInsideTheImage) {
    // Words 3 - 6: source corner, cells per side (-1 is as many as allowed), set.
    const std::vector<std::pair<int, int32_t>> cases[] = {
        {{3, 0}, {4, 0}, {5, -1}, {6, 0}},
        {{3, -1}, {4, -1}, {5, -1}, {6, 1}},
        {{3, INT_MIN}, {4, INT_MAX}, {5, INT_MAX}, {6, INT_MIN}},
        {{3, INT_MAX}, {4, INT_MIN}, {5, INT_MIN}, {6, -1}},
        {{3, 7}, {4, 1}, {5, 1}, {6, 7}},
        {{3, 1}, {4, 7}, {5, 0}, {6, 0}},
    };
    // Long thin canvases: cells far narrower than a pixel pile up past the edge.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {20, 1000}, {1000, 20}, {16, 300}, {47, 33}};
    for (auto [width, height] : sizes) {
        for (const auto& words : cases) {
            Start(width, height);
            Apply(words);
            // The slack past the image stays as allocated.
            const uint8_t* slack = e->canvas + e->imageBytes;
            const size_t slackBytes = static_cast<size_t>(width + 4) * (height + 4) * 4 - e->imageBytes;
            ASSERT_EQ(std::count(slack, slack + slackBytes, 0), static_cast<long>(slackBytes));
        }
    }
}

}  // namespace
