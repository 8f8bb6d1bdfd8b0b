// Rearrangements 17 and 18: the layouts of the mini tiles and the quad
// mirror, and their word clamps.
#include <climits>

#include "effect_test_support.h"

namespace {

using effecttest::RecordOf;
using Words = std::vector<std::pair<int, int32_t>>;

// Every pixel different, fourth byte included: pixel (x, y) = 0xAB000000 | y << 12 | x.
uint32_t Original(int x, int y) { return 0xAB000000u | static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x); }

// Make rebuilds the engine and fills the canvas with Original, so each output pixel names its
// source pixel. Apply keeps the record, so tests can read the words the effect writes back into
// it.
class Rearrangements : public ::testing::Test {
protected:
    void Make(int w, int h) {
        e = effecttest::MakeEngine(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) At(x, y) = Original(x, y);
        }
    }
    // Returns a reference into the canvas row, so tests can both write and read pixels through it;
    // it is valid only after Make.
    uint32_t& At(int x, int y) { return e->pixelRow(e->canvas, y)[x]; }

    void Apply(int32_t id, Words words = {}) {
        record = RecordOf(id, std::move(words));
        // The false argument runs the effect as not tileable.
        vyx::RunEffect(*e, record, false);
    }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(Rearrangements, MiniTilesSampleEveryStepthPixel) {
    struct Case {
        int w, h;
        Words words;
        int sx, sy;
    };
    // Each step is its word plus one: the defaults give 2, word 0 gives 1, and words 2 and 1 give
    // steps 3 and 2.
    const Case cases[] = {
        {16, 16, {}, 2, 2},               // four half-size copies
        {16, 16, {{3, 0}, {4, 0}}, 1, 1}, // unchanged
        {20, 17, {{3, 2}, {4, 1}}, 3, 2}, // copies at different column phases
        {7, 9, {}, 1, 2},                 // width / 8 = 0 limits word 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Make(c.w, c.h);
        Apply(17, c.words);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                // Output (x, y) takes source (x * step mod width, y * step mod height). For 16 x
                // 16 with step 2, (9, 11) reads (18 mod 16, 22 mod 16) = (2, 6), as the spot check
                // below expects.
                ASSERT_EQ(At(x, y), Original(x * c.sx % c.w, y * c.sy % c.h)) << x << "," << y;
            }
        }
    }
    // Spot checks of the four copies: the right-hand copy starts over at column 0.
    Make(16, 16);
    Apply(17);
    EXPECT_EQ(At(8, 0), Original(0, 0));
    EXPECT_EQ(At(9, 11), Original(2, 6));
}

TEST_F(Rearrangements, MiniTileStepsAreClampedAndWrittenBack) {
    Make(256, 16);
    // The limits are width / 8 = 32 and height / 8 = 2; -1 also ends up at 2. Pixel (1, 1) then
    // reads (33, 3), because each step is its word plus one.
    Apply(17, {{3, 100}, {4, -1}});
    EXPECT_EQ(record[3], 32);
    EXPECT_EQ(record[4], 2);
    EXPECT_EQ(At(1, 1), Original(33, 3));
}

TEST_F(Rearrangements, QuadMirrorOfFourByFour) {
    Make(4, 4);
    Apply(18);
    // The block is the 2 x 2 pixels from (1, 1), mirrored into each corner.
    const uint32_t a = Original(1, 1), b = Original(2, 1), c = Original(1, 2), d = Original(2, 2);
    const uint32_t expected[4][4] = {{a, b, b, a}, {c, d, d, c}, {c, d, d, c}, {a, b, b, a}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(x, y), expected[y][x]) << x << "," << y;
    }
}

TEST_F(Rearrangements, QuadMirrorOddSizesAndOffsets) {
    // 7 x 5: a 4 x 3 block; offsets -1 become width / 2 - 1 = 2 and height / 2 - 1 = 1.
    Make(7, 5);
    // INT_MIN is clamped like -1, to height / 2 - 1 = 1.
    Apply(18, {{3, -1}, {4, INT_MIN}});
    EXPECT_EQ(record[3], 2);
    EXPECT_EQ(record[4], 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // c and r are the distances to the nearest edge, so every quadrant mirrors the 4 x 3
            // block that starts at (3, 2).
            const int c = std::min(x, 6 - x), r = std::min(y, 4 - y);
            ASSERT_EQ(At(x, y), Original(3 + c, 2 + r)) << x << "," << y;
        }
    }
    // Offsets inside the limit stay.
    Make(10, 6);
    Apply(18, {{3, 3}, {4, 1}});
    // Offsets 3 and 1 put the block at (4, 2). Pixel (4, 2) is block cell (4, 2), so it reads (8,
    // 4); pixel (5, 3) mirrors onto that same cell.
    EXPECT_EQ(At(0, 0), Original(4, 2));
    EXPECT_EQ(At(9, 5), Original(4, 2));
    EXPECT_EQ(At(4, 2), Original(8, 4));
    EXPECT_EQ(At(5, 3), Original(8, 4));
}

TEST_F(Rearrangements, QuadMirrorMatchesThePlainReading) {
    for (auto [w, h] : {std::pair{2, 2}, std::pair{3, 3}, std::pair{4, 7}, std::pair{9, 4}, std::pair{16, 11}}) {
        // Offsets from -1 to w / 2 cross the limit w / 2 - 1, so both clamped and unclamped
        // offsets are covered.
        for (int32_t ox = -1; ox <= w / 2; ++ox) {
            for (int32_t oy : {-1, 0, 1, h / 2}) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << " offsets " << ox << "," << oy);
                Make(w, h);
                Apply(18, {{3, ox}, {4, oy}});
                // The comparison as uint32_t turns negative offsets into huge values, so -1 clamps
                // to the limit just as oversized offsets do.
                const int32_t cx = std::min<uint32_t>(ox, w / 2 - 1), cy = std::min<uint32_t>(oy, h / 2 - 1);
                // Halves round up, so on odd sides the middle column or row is written from both
                // sides with the same value.
                const int hw = (w + 1) / 2, hh = (h + 1) / 2;
                std::vector<uint32_t> expected(w * h);
                for (int r = 0; r < hh; ++r) {
                    for (int c = 0; c < hw; ++c) {
                        const uint32_t v = Original(cx + 1 + c, cy + 1 + r);
                        // The four corner images of block cell (c, r); on a middle column or row
                        // some of them coincide.
                        for (auto [x, y] : {std::pair{c, r}, {w - 1 - c, r}, {c, h - 1 - r}, {w - 1 - c, h - 1 - r}}) {
                            expected[y * w + x] = v;
                        }
                    }
                }
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) ASSERT_EQ(At(x, y), expected[y * w + x]) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(Rearrangements, QuadMirrorLeavesImagesUnderTwoPixelsUnchanged) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 6}, std::pair{5, 1}}) {
        Make(w, h);
        const std::vector<uint8_t> before = effecttest::Image(*e, e->canvas);
        // With a side of 1, half the side minus one is negative, and the image must come out byte
        // for byte as before whatever the offsets.
        Apply(18, {{3, INT_MAX}, {4, -1}});
        EXPECT_EQ(effecttest::Image(*e, e->canvas), before) << w << "x" << h;
    }
}

}  // namespace
