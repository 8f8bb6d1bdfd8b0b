// Kaleidoscope (49): the symmetry and coverage of both sets, wrapping, row
// bands on workers, clamps and hostile words.
#include <algorithm>
#include <climits>

#include "effect_test_support.h"

namespace {

using effecttest::FillRandom;

uint32_t CanvasAt(const vyx::Engine& e, int x, int y) { return e.pixelRow(e.canvas, y)[x]; }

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
