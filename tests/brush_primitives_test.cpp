// The soft brush: profile and mask roundings, stamp footprints, the Bresenham
// walk and its stamp counter, Bezier samples and the stroke colour rule.
#include <climits>
#include <cmath>

#include "effect_test_support.h"
#include "effects/brush/brush.h"

namespace {

using effecttest::Lit;
using effecttest::Pixel;

// Every case pins the leading profile entries and the index from which all entries must be zero.
// In all four cases that index is 5R + 3: 18 for radius 3, 13 for radius 2 and 53 for radius 10.
// Entries between the end of the listed values and that index are not checked.
TEST(BrushTip, ProfileEntriesMatchTheSlidingWindowRoundings) {
    struct Case {
        int32_t radius, hardnessWord;
        std::vector<int> entries;  // from entry 0 on; every later entry is 0
        // First index of the all-zero tail; the loop from here to the end of the profile must find
        // nothing but zeros.
        size_t length;
    };
    // Worked through in single precision with double arithmetic, entry by entry.
    const Case cases[] = {
        {3, 50, {250, 247, 240, 229, 214, 194, 169, 142, 113, 86, 61, 41, 25, 14, 6, 2}, 18},
        {2, 0, {194, 174, 137, 105, 79, 51, 32, 18, 9, 4, 1}, 13},
        {10, 0, {243, 239, 231, 222, 214, 204, 194, 184, 173, 163, 153, 143, 133, 123, 114, 105, 97, 89, 82, 75}, 53},
        {10, 50, {255, 254, 254, 253, 251, 249, 247, 245, 242, 238, 234, 230, 225, 220, 215, 209, 202, 196, 188, 181}, 53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " hardness " << c.hardnessWord);
        const vyx::BrushTip tip = vyx::BuildBrush(c.radius, vyx::HardnessFromWord(c.hardnessWord));
        // Even radius 2 gets at least 4,096 entries, so the tail check below walks thousands of
        // zeros.
        ASSERT_GE(tip.profile.size(), 4096u);
        for (size_t n = 0; n < c.entries.size(); ++n) EXPECT_EQ(tip.profile[n], c.entries[n]) << "entry " << n;
        // ASSERT rather than EXPECT stops at the first non-zero tail entry, so a wrong cut-off
        // reports once instead of thousands of times.
        for (size_t n = c.length; n < tip.profile.size(); ++n) ASSERT_EQ(tip.profile[n], 0) << "entry " << n;
    }
}

// The mask is a (2R) by (2R) grid in row-major order, and column c sits at dx = c - R. A value of
// 0 takes the paint fully and 255 keeps the old colour, so index 10 * 20 + 10 is the offset (0,
// 0).
TEST(BrushTip, CentreAndRimOfTheMask) {
    const vyx::BrushTip medium = vyx::BuildBrush(10, vyx::HardnessFromWord(50));
    const vyx::BrushTip soft = vyx::BuildBrush(10, vyx::HardnessFromWord(0));
    ASSERT_EQ(medium.mask.size(), 20u * 20u);
    EXPECT_EQ(medium.mask[10 * 20 + 10], 0);   // the centre takes the paint exactly
    EXPECT_EQ(soft.mask[10 * 20 + 10], 12);    // keeps 12/255 of the old colour
    for (int r = 0; r < 20; ++r) {
        for (int c = 0; c < 20; ++c) {
            const int dx = c - 10, dy = r - 10;
            // Every cell at squared distance 100 or more, on or beyond the radius, must be left
            // entirely to the old colour.
            if (dx * dx + dy * dy >= 100) {
                EXPECT_EQ(medium.mask[r * 20 + c], 255) << dx << "," << dy;
            }
        }
    }
    // Column 19 is dx = 9, which gives a squared distance of 81 < 100, so the cell just inside the
    // rim still receives some paint.
    EXPECT_LT(medium.mask[10 * 20 + 19], 255);  // (9, 0) is inside
}

TEST(BrushTip, HardnessWords) {
    // Words map to hardness as word / 100 and clamp at 1. The unsigned reading sends -1 to the
    // clamp, while the signed reading keeps -50 as -0.5 and still clamps INT_MAX to 1.
    EXPECT_EQ(vyx::HardnessFromWord(50), 0.5f);
    EXPECT_EQ(vyx::HardnessFromWord(100), 1.0f);
    EXPECT_EQ(vyx::HardnessFromWord(150), 1.0f);
    EXPECT_EQ(vyx::HardnessFromWord(-1), 1.0f);  // unsigned: very large
    EXPECT_EQ(vyx::SignedHardnessFromWord(-50), -0.5f);
    EXPECT_EQ(vyx::SignedHardnessFromWord(INT_MAX), 1.0f);

    // 100 is a hard disc: full paint everywhere inside the radius, nothing outside.
    const vyx::BrushTip hard = vyx::BuildBrush(10, 1.0f);
    for (int r = 0; r < 20; ++r) {
        for (int c = 0; c < 20; ++c) {
            const double dist = std::hypot(c - 10, r - 10);
            // Entries average five samples up to 0.8 pixels apart.
            if (dist < 9.5) {
                // A cell closer than 9.5 is fully painted. Cells between 9.5 and 10 are not
                // checked, because their averaged samples straddle the rim.
                EXPECT_EQ(hard.mask[r * 20 + c], 0) << dist;
            } else if (dist >= 10) {
                EXPECT_EQ(hard.mask[r * 20 + c], 255) << dist;
            }
        }
    }

    // Negative hardness (brush mesh) keeps a finite, softer edge.
    const vyx::BrushTip negative = vyx::BuildBrush(10, vyx::SignedHardnessFromWord(-300));
    // With hardness -300 the centre is only partly painted, strictly between 0 and 255.
    EXPECT_GT(negative.mask[10 * 20 + 10], 0);
    EXPECT_LT(negative.mask[10 * 20 + 10], 255);
}

TEST(BrushTip, LargeRadiiGetAProfileAndMaskOfTheirOwnSize) {
    // 5R entries exceed the 4,096 of a small brush; the rim must still be soft.
    const vyx::BrushTip big = vyx::BuildBrush(1000, 0.5f);
    // Entry 4800 lies past a 4,096-entry table, so a profile cut at the small-brush size would
    // fail the check below.
    ASSERT_GT(big.profile.size(), 5000u);
    EXPECT_EQ(big.mask.size(), 2000u * 2000u);
    EXPECT_GT(big.profile[4800], 0);
    EXPECT_EQ(big.mask[1000 * 2000 + 1000], 0);
    EXPECT_LT(big.mask[1000 * 2000 + 1000 + 960], 255);  // (960, 0): inside, faint
    // Column 1999 is dx = 999 on the centre row, and it must keep the old colour completely.
    EXPECT_EQ(big.mask[1000 * 2000 + 1999], 255);

    // Small radii stamp single pixels and need no mask at all.
    for (int32_t radius : {1, 0, -5, INT_MIN}) EXPECT_TRUE(vyx::BuildBrush(radius, 0.5f).mask.empty());

    // INT_MAX is clamped to kMaxBrushRadius, and the mask is then (2R)^2 = 4R^2 entries.
    const vyx::BrushTip capped = vyx::BuildBrush(INT_MAX, 0.5f);
    EXPECT_EQ(capped.radius, vyx::kMaxBrushRadius);
    EXPECT_EQ(capped.mask.size(), 4u * vyx::kMaxBrushRadius * vyx::kMaxBrushRadius);
}

class BrushDrawing : public ::testing::Test {
protected:
    static constexpr int kSize = 16;
    // Each test gets a new 16 by 16 engine, so no drawing carries over between tests.
    void SetUp() override { e = effecttest::MakeEngine(kSize, kSize); }

    // Paint fields run blue, green, red, which is also the order of bytes 0, 1 and 2 of a pixel.
    static constexpr vyx::Paint kWhite{255, 255, 255};

    std::unique_ptr<vyx::Engine> e;
};

TEST_F(BrushDrawing, StampRadiusThreeAtTheCornerWrapsOrClips) {
    const vyx::BrushTip tip = vyx::BuildBrush(3, 0.5f);
    // The third argument is the stamp spacing along lines; 1 stamps every walk pixel.
    vyx::Brush b(*e, tip, 1);
    b.paint = kWhite;

    // A wrapped stamp at the corner spreads into all four corners of the image, because offsets
    // below zero wrap to the far edge.
    vyx::StampBrushWrapped(b, 0, 0);
    const std::set<Pixel> wrapped = Lit(*e, e->scratchA);
    EXPECT_TRUE(wrapped.count({kSize - 1, kSize - 1}));  // offset (-1, -1)
    EXPECT_TRUE(wrapped.count({kSize - 2, 0}));          // offset (-2, 0)
    EXPECT_TRUE(wrapped.count({0, kSize - 2}));
    EXPECT_FALSE(wrapped.count({kSize - 3, 0}));         // offset (-3, 0): distance 3
    EXPECT_FALSE(wrapped.count({3, 0}));
    for (auto [x, y] : wrapped) {
        // Coordinates in the upper half are read back as negative offsets, so (15, 15) becomes
        // (-1, -1). Every lit pixel must then lie strictly inside radius 3.
        const int dx = x >= kSize / 2 ? x - kSize : x, dy = y >= kSize / 2 ? y - kSize : y;
        EXPECT_LT(dx * dx + dy * dy, 9) << x << "," << y;
    }
    // On black under white paint, a pixel shows the profile entry of its distance.
    EXPECT_EQ(effecttest::At(*e, e->scratchA, 0, 0)[0], 250);
    EXPECT_EQ(effecttest::At(*e, e->scratchA, 1, 0)[1], 194);           // entry 5
    EXPECT_EQ(effecttest::At(*e, e->scratchA, kSize - 1, kSize - 1)[2], 142);  // sqrt 2: entry 7
    EXPECT_EQ(effecttest::At(*e, e->scratchA, 2, 2)[0], 6);             // sqrt 8: entry 14

    effecttest::ClearScratchA(*e);
    vyx::StampBrushClipped(b, 0, 0);
    const std::set<Pixel> clipped = Lit(*e, e->scratchA);
    // Clipped, only offsets 0 to 2 on both axes stay in the image. Even (2, 2) has squared
    // distance 8 < 9 and is lit.
    const std::set<Pixel> corner = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    EXPECT_EQ(clipped, corner);
}

TEST_F(BrushDrawing, StampFadesTowardThePaintThroughTheFadeTable) {
    const vyx::BrushTip tip = vyx::BuildBrush(10, 0.0f);  // centre mask 12
    vyx::Brush b(*e, tip, 1);
    b.paint = {10, 200, 100};
    // This points at pixel (8, 8): rows are kSize * 4 bytes and pixels are 4 bytes.
    uint8_t* centre = e->scratchA + 8 * kSize * 4 + 8 * 4;
    centre[0] = 250, centre[1] = 0, centre[2] = 100, centre[3] = 77;
    vyx::StampBrushClipped(b, 8, 8);
    // paint + trunc(12 (old - paint) / 255), modulo 256; the fourth byte stays.
    EXPECT_EQ(centre[0], 10 + 11);
    EXPECT_EQ(centre[1], 200 - 9);
    EXPECT_EQ(centre[2], 100);
    EXPECT_EQ(centre[3], 77);
}

TEST_F(BrushDrawing, FadeArithmeticIsTheFadeTable) {
    // All 256^3 combinations of mask, paint and old byte are checked, with old - paint ranging
    // over -255 to 255. ASSERT stops at the first mismatch.
    for (int m = 0; m < 256; ++m) {
        for (int paint = 0; paint < 256; ++paint) {
            for (int old = 0; old < 256; ++old) {
                const auto expected = static_cast<uint8_t>(paint + e->tables.fade(m, old - paint));
                ASSERT_EQ(vyx::FadeChannel(paint, old, m), expected) << m << " " << paint << " " << old;
            }
        }
    }
}

// The span fade works on many pixels at once: every mask entry against every
// old byte, for paints that put each byte above, below and equal to the old
// ones, in spans whose lengths leave every remainder; the fourth bytes stay.
TEST_F(BrushDrawing, SpanFadeIsTheFadeTableForEveryPixel) {
    for (const vyx::Paint paint : {vyx::Paint{0, 128, 255}, vyx::Paint{255, 1, 77}, vyx::Paint{200, 200, 3}}) {
        for (int m = 0; m < 256; ++m) {
            // Counts run from 256 to 272, giving 17 different span lengths.
            const int64_t count = 256 + m % 17;  // old value o and pixel o share an index
            std::vector<uint8_t> mask(count, static_cast<uint8_t>(m));
            std::vector<uint8_t> pixels(4 * count);
            for (int64_t i = 0; i < count; ++i) {
                const auto old = static_cast<uint8_t>(i);
                // Each byte of a pixel gets a different pattern of old values, so within one span
                // every channel sees old values above, below and equal to its paint.
                pixels[4 * i] = old;
                pixels[4 * i + 1] = static_cast<uint8_t>(255 - old);
                pixels[4 * i + 2] = static_cast<uint8_t>(old * 7);
                pixels[4 * i + 3] = static_cast<uint8_t>(old ^ 0x5A);
            }
            const std::vector<uint8_t> before = pixels;
            vyx::FadeSpanToPaint(pixels.data(), mask.data(), count, paint);
            // In memory the paint bytes are blue, green, red; byte 3 of each pixel is expected
            // back unchanged.
            const uint8_t paints[3] = {paint.blue, paint.green, paint.red};
            for (int64_t j = 0; j < 4 * count; ++j) {
                const uint8_t old = before[j];
                const auto expected =
                    j % 4 == 3 ? old : static_cast<uint8_t>(paints[j % 4] + e->tables.fade(m, old - paints[j % 4]));
                ASSERT_EQ(pixels[j], expected) << "m " << m << " byte " << j;
            }
        }
    }
}

TEST_F(BrushDrawing, WrappedStampWiderThanTheImageFadesOverlapsInMaskOrder) {
    // Mask columns 2R apart land on the same pixel: each visit fades it again,
    // rows top first, columns left first.
    const vyx::BrushTip tip = vyx::BuildBrush(kSize + 3, 0.4f);
    vyx::Brush b(*e, tip, 1);
    b.paint = {30, 140, 250};
    effecttest::FillRandom(*e, e->scratchA, 5);
    std::vector<uint8_t> expected = effecttest::Image(*e, e->scratchA);
    const int32_t side = 2 * tip.radius, x = 4, y = kSize - 2;
    for (int32_t r = 0; r < side; ++r) {
        for (int32_t c = 0; c < side; ++c) {
            // The double modulo keeps negative positions in range. For c = 0, x - R = -15; -15 %
            // 16 is -15, and adding 16 gives 1.
            const int32_t px = ((x - tip.radius + c) % kSize + kSize) % kSize;
            const int32_t py = ((y - tip.radius + r) % kSize + kSize) % kSize;
            // The row is located through the engine's rowOffset table rather than py * kSize * 4,
            // the same way the stamp finds it.
            uint8_t* q = expected.data() + e->rowOffset[py] + px * 4;
            const uint8_t m = tip.mask[static_cast<size_t>(r) * side + c];
            const uint8_t paint[3] = {b.paint.blue, b.paint.green, b.paint.red};
            // Each fade reads q after the earlier visits have already changed it, so the fades
            // compound in mask order.
            for (int k = 0; k < 3; ++k) q[k] = static_cast<uint8_t>(paint[k] + e->tables.fade(m, q[k] - paint[k]));
        }
    }
    vyx::StampBrushWrapped(b, x, y);
    EXPECT_EQ(effecttest::Image(*e, e->scratchA), expected);
}

TEST_F(BrushDrawing, SinglePixelStampsWrapAnyDistance) {
    const vyx::BrushTip tip = vyx::BuildBrush(1, 0.5f);
    vyx::Brush b(*e, tip, 1);
    b.paint = kWhite;
    // (-1, 3 * 16 + 2 = 50) wraps to (15, 2). The two clipped stamps lie outside the image,
    // including at INT_MIN and INT_MAX, and must draw nothing.
    vyx::StampBrushWrapped(b, -1, 3 * kSize + 2);
    vyx::StampBrushClipped(b, kSize, 0);  // outside: nothing
    vyx::StampBrushClipped(b, INT_MIN, INT_MAX);
    EXPECT_EQ(Lit(*e, e->scratchA), (std::set<Pixel>{{kSize - 1, 2}}));
}

TEST_F(BrushDrawing, WrappedStampEqualsTheClippedStampsOfItsFourImages) {
    // Each pixel of a stamp that crosses both edges is painted exactly once,
    // at the place of its copy one period away.
    const vyx::BrushTip tip = vyx::BuildBrush(5, 0.3f);
    vyx::Brush b(*e, tip, 1);
    b.paint = kWhite;
    // Radius 5 at (14, 1) crosses both the right edge and the top edge.
    vyx::StampBrushWrapped(b, 14, 1);
    const std::vector<uint8_t> wrapped = effecttest::Image(*e, e->scratchA);
    effecttest::ClearScratchA(*e);
    // The four copies, shifted by one period left and/or down, are each clipped. Together they
    // must reproduce the wrapped stamp exactly, because any pixel painted twice would fade twice.
    for (auto [x, y] : std::vector<Pixel>{{14, 1}, {14 - kSize, 1}, {14, 1 + kSize}, {14 - kSize, 1 + kSize}}) {
        vyx::StampBrushClipped(b, x, y);
    }
    EXPECT_EQ(effecttest::Image(*e, e->scratchA), wrapped);
    effecttest::ClearScratchA(*e);
    // A centre many periods away, 5 widths left and 7 heights down, wraps to the same stamp.
    vyx::StampBrushWrapped(b, 14 - 5 * kSize, 1 + 7 * kSize);
    EXPECT_EQ(effecttest::Image(*e, e->scratchA), wrapped);
}

// Stamps laid down by bands of rows (single rows on four threads here) give
// the bytes and charge the work of stamps drawn at once: stamps straddling
// every band, crossing the top and bottom edges, taller than the image,
// single pixels between masked stamps, and a budget that runs out part way.
TEST_F(BrushDrawing, StampsLaidDownInBandsMatchStampsDrawnAtOnce) {
    struct Case {
        const char* name;
        std::vector<int32_t> radii;  // the tip of each point in turn
        bool wrap;
        std::vector<vyx::Point> points;
        // The work budget is either kUnlimitedWork or a count small enough to run out part way
        // through the points.
        int64_t budget;
    };
    const std::vector<Case> cases = {
        {"straddling", {3, 6}, false, {{2, 1}, {8, 7}, {13, 15}, {-2, 9}, {5, 20}}, vyx::kUnlimitedWork},
        {"over the edges", {4, 7}, true, {{1, 0}, {15, 15}, {8, -3}, {-5, 17}}, vyx::kUnlimitedWork},
        {"taller than the image", {kSize + 3, 2}, true, {{4, kSize - 2}, {9, 3}}, vyx::kUnlimitedWork},
        {"clipped, taller than the image", {kSize + 3}, false, {{4, 2}, {12, 14}}, vyx::kUnlimitedWork},
        {"pixels between stamps", {5, 1, 1, 4}, true, {{3, 3}, {3, 4}, {10, 12}, {15, 0}, {7, 7}}, vyx::kUnlimitedWork},
        {"budget runs out", {6}, false, {{5, 5}, {9, 2}, {3, 12}, {14, 8}}, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<vyx::BrushTip> tips;
        // Tips are built once and shared by both runs, so the only difference between the runs is
        // how the stamps are laid down.
        for (int32_t r : c.radii) tips.push_back(vyx::BuildBrush(r, 0.3f));
        const auto draw = [&](bool banded, int64_t& workLeft) {
            // Each run gets a new engine filled from the same seed, so both start from identical
            // pixels.
            auto engine = effecttest::MakeEngine(kSize, kSize);
            engine->threads = banded ? 4 : 1;
            // With minParallelPixels at 0 even this 16 by 16 image is split among the four
            // threads.
            engine->minParallelPixels = 0;
            effecttest::FillRandom(*engine, engine->scratchA, 9);
            vyx::Brush b(*engine, tips[0], 1, c.wrap);
            if (banded) b.DrawInBands();
            // The budget is set after construction, so it replaces whatever the brush took from
            // the engine.
            b.workLeft = c.budget;
            for (size_t i = 0; i < c.points.size(); ++i) {
                b.tip = &tips[i % tips.size()];
                // The paint changes at every point, so overlapping stamps only agree if they are
                // applied in the same order.
                b.paint = {static_cast<uint8_t>(40 * i), static_cast<uint8_t>(255 - 30 * i), 128};
                const vyx::Point& p = c.points[i];
                vyx::StampBrush(b, p.x, p.y);
                // Every point is stamped, and from the second point on a line also joins it to the
                // previous point.
                if (i > 0) vyx::BrushLine(b, c.points[i - 1].x, c.points[i - 1].y, p.x, p.y);
            }
            b.LayDown();
            // workLeft is read only after LayDown, so the banded run's charge is compared once all
            // of its stamps are down.
            workLeft = b.workLeft;
            return effecttest::Image(*engine, engine->scratchA);
        };
        int64_t atOnceWork = 0;
        int64_t bandedWork = 0;
        const std::vector<uint8_t> atOnce = draw(false, atOnceWork);
        EXPECT_EQ(draw(true, bandedWork), atOnce);
        EXPECT_EQ(bandedWork, atOnceWork);
        if (c.budget != vyx::kUnlimitedWork) {
            EXPECT_LE(atOnceWork, 0);  // cut part way, not before the first stamp
        }
    }
}

TEST_F(BrushDrawing, LineStampsEverySpacingPixelsAndTheEndPoint) {
    const vyx::BrushTip tip = vyx::BuildBrush(1, 0.5f);
    // Spacing 4 on a 10-pixel walk from x = 2 to x = 11 stamps at 2, 6 and 10, then at the end
    // point 11.
    vyx::Brush b(*e, tip, 4);
    b.paint = kWhite;
    vyx::BrushLineClipped(b, 2, 5, 11, 5);  // 10 pixels
    EXPECT_EQ(Lit(*e, e->scratchA), (std::set<Pixel>{{2, 5}, {6, 5}, {10, 5}, {11, 5}}));

    // A spacing of zero or below, even INT_MIN, stamps only the two end points.
    for (int32_t spacing : {0, -3, INT_MIN}) {
        effecttest::ClearScratchA(*e);
        vyx::Brush sparse(*e, tip, spacing);
        sparse.paint = kWhite;
        vyx::BrushLineClipped(sparse, 2, 5, 11, 9);
        EXPECT_EQ(Lit(*e, e->scratchA), (std::set<Pixel>{{2, 5}, {11, 9}})) << "spacing " << spacing;
    }
}

TEST_F(BrushDrawing, BresenhamWalkPixels) {
    const vyx::BrushTip tip = vyx::BuildBrush(1, 0.5f);
    vyx::Brush b(*e, tip, 1);
    b.paint = kWhite;
    vyx::BrushLineClipped(b, 0, 0, 10, 3);  // x major: the error starts at ay - ax / 2
    // Along the x-major axis every x from 0 to 10 gets one pixel, and y rises three times over the
    // ten steps.
    EXPECT_EQ(Lit(*e, e->scratchA), (std::set<Pixel>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2},
                                                      {7, 2}, {8, 2}, {9, 3}, {10, 3}}));
    effecttest::ClearScratchA(*e);
    // Here the walk goes from the first point to the second, so steps are negative on both axes
    // and each row from 10 down to 0 gets one pixel.
    vyx::BrushLineClipped(b, 3, 10, 0, 0);  // y major, walking up and left
    EXPECT_EQ(Lit(*e, e->scratchA), (std::set<Pixel>{{3, 10}, {3, 9}, {2, 8}, {2, 7}, {2, 6}, {1, 5}, {1, 4},
                                                      {1, 3}, {1, 2}, {0, 1}, {0, 0}}));
    effecttest::ClearScratchA(*e);
    // dx = -7 and dy = 7 give 8 pixels, exactly one per row and one per column.
    vyx::BrushLineClipped(b, 9, 2, 2, 9);  // 45 degrees: one pixel per row
    std::set<Pixel> diagonal;
    for (int k = 0; k <= 7; ++k) diagonal.insert({9 - k, 2 + k});
    EXPECT_EQ(Lit(*e, e->scratchA), diagonal);
}

TEST_F(BrushDrawing, DiagonalWithSpacingCountsWalkPixels) {
    const vyx::BrushTip tip = vyx::BuildBrush(1, 0.5f);
    vyx::Brush b(*e, tip, 3);
    b.paint = kWhite;
    // Spacing counts walk pixels, so each diagonal step counts as 1 and stamps fall at steps 0, 3
    // and 6, then at the end (7, 7).
    vyx::BrushLineClipped(b, 0, 0, 7, 7);
    EXPECT_EQ(Lit(*e, e->scratchA), (std::set<Pixel>{{0, 0}, {3, 3}, {6, 6}, {7, 7}}));
}

TEST_F(BrushDrawing, PointLineStampsTwice) {
    const vyx::BrushTip tip = vyx::BuildBrush(2, 0.0f);  // centre keeps part of the old colour
    vyx::Brush b(*e, tip, 1);
    b.paint = kWhite;
    // A zero-length line stamps both its start and its end, so the same point is stamped twice.
    vyx::BrushLineClipped(b, 5, 5, 5, 5);
    const std::vector<uint8_t> line = effecttest::Image(*e, e->scratchA);
    effecttest::ClearScratchA(*e);
    vyx::StampBrushClipped(b, 5, 5);
    const std::vector<uint8_t> once = effecttest::Image(*e, e->scratchA);
    vyx::StampBrushClipped(b, 5, 5);
    EXPECT_EQ(effecttest::Image(*e, e->scratchA), line);
    // The soft centre keeps part of the old colour, so a second stamp changes the pixel again; one
    // stamp and two are therefore distinguishable.
    EXPECT_NE(once, line);
    // Once, on black under white, the centre shows profile entry 0 of the radius 2, hardness 0
    // case: 194.
    EXPECT_EQ(once[5 * kSize * 4 + 5 * 4], 194);
}

TEST_F(BrushDrawing, WrappedLineContinuesOnTheOppositeEdge) {
    const vyx::BrushTip tip = vyx::BuildBrush(1, 0.5f);
    vyx::Brush b(*e, tip, 1);
    b.paint = kWhite;
    // x from 12 to 19 wraps past 15 to continue at 0 through 3. The clipped walk below stops at
    // the edge.
    vyx::BrushLineWrapped(b, 12, 3, 19, 3);
    EXPECT_EQ(Lit(*e, e->scratchA),
              (std::set<Pixel>{{12, 3}, {13, 3}, {14, 3}, {15, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    effecttest::ClearScratchA(*e);
    vyx::BrushLineClipped(b, 12, 3, 19, 3);
    EXPECT_EQ(Lit(*e, e->scratchA), (std::set<Pixel>{{12, 3}, {13, 3}, {14, 3}, {15, 3}}));
}

TEST_F(BrushDrawing, RunsOutOfWorkInsteadOfWalkingForever) {
    const vyx::BrushTip tip = vyx::BuildBrush(1, 0.5f);
    vyx::Brush b(*e, tip, 1);
    b.paint = kWhite;
    b.workLeft = 1000;
    // The walk spans about 2^32 pixels; the 1,000-unit budget must end it early.
    vyx::BrushLineClipped(b, INT_MIN, 0, INT_MAX, 0);
    EXPECT_TRUE(b.Exhausted());
    // Once the budget is spent, even a plain stamp inside the image draws nothing.
    vyx::StampBrushClipped(b, 1, 1);  // spent: nothing more is drawn
    EXPECT_TRUE(Lit(*e, e->scratchA).empty());
}

TEST_F(BrushDrawing, BrushesOfOneScriptRunShareItsBudget) {
    const vyx::BrushTip tip = vyx::BuildBrush(1, 0.5f);
    // A brush starts from the engine's drawingWorkLeft; it shows 1000 below.
    e->drawingWorkLeft = 1000;
    {
        vyx::Brush first(*e, tip, 1);
        first.paint = kWhite;
        EXPECT_EQ(first.workLeft, 1000);
        vyx::BrushLineClipped(first, INT_MIN, 0, INT_MAX, 0);
    }
    // By the time the first brush has left its scope, the engine's budget is spent, so a brush
    // made afterwards starts with nothing.
    EXPECT_LE(e->drawingWorkLeft, 0);
    effecttest::ClearScratchA(*e);
    vyx::Brush second(*e, tip, 1);
    second.paint = kWhite;
    vyx::StampBrushClipped(second, 1, 1);
    EXPECT_TRUE(Lit(*e, e->scratchA).empty());
}

TEST(SampleBezier, TwoControlPointsSpreadEvenlyAndTruncateTowardZero) {
    int32_t xs[5], ys[5];
    // With t = i / 4, x = 10t gives 0, 2.5, 5, 7.5, 10, truncated to 0, 2, 5, 7, 10. The mirrored
    // curve below gives -2 for -2.5, because truncation goes toward zero.
    vyx::SampleBezier({{0, 0}, {10, 5}}, 5, xs, ys);
    EXPECT_EQ(std::vector<int32_t>(xs, xs + 5), (std::vector<int32_t>{0, 2, 5, 7, 10}));
    EXPECT_EQ(std::vector<int32_t>(ys, ys + 5), (std::vector<int32_t>{0, 1, 2, 3, 5}));
    vyx::SampleBezier({{0, 0}, {-10, -5}}, 5, xs, ys);
    EXPECT_EQ(std::vector<int32_t>(xs, xs + 5), (std::vector<int32_t>{0, -2, -5, -7, -10}));
    EXPECT_EQ(std::vector<int32_t>(ys, ys + 5), (std::vector<int32_t>{0, -1, -2, -3, -5}));
}

TEST(SampleBezier, FourControlPointsInSinglePrecision) {
    int32_t xs[7], ys[7];
    vyx::SampleBezier({{3, -7}, {101, 13}, {-37, 77}, {59, -41}}, 7, xs, ys);
    EXPECT_EQ(std::vector<int32_t>(xs, xs + 7), (std::vector<int32_t>{3, 34, 39, 31, 23, 28, 59}));
    EXPECT_EQ(std::vector<int32_t>(ys, ys + 7), (std::vector<int32_t>{-7, 5, 19, 27, 24, 3, -41}));
}

// One sample at a time, the plain way: each step rounded to single precision.
std::pair<int32_t, int32_t> BezierAt(const std::vector<vyx::Point>& controls, int32_t i, int32_t n) {
    // t is formed in double and stored as a float. With n of 1 or less the only sample is the
    // start.
    const float t = n > 1 ? static_cast<float>(static_cast<double>(i) / (n - 1)) : 0.0f;
    std::vector<float> x, y;
    for (const vyx::Point& p : controls) x.push_back(static_cast<float>(p.x)), y.push_back(static_cast<float>(p.y));
    // De Casteljau: each level blends neighbours into one fewer point until only x[0] is left. A
    // single control point skips the loop and is returned unchanged.
    for (size_t level = controls.size() - 1; level >= 1; --level) {
        for (size_t k = 0; k < level; ++k) {
            // Updating in place from left to right is correct because x[k + 1] is read before it
            // is overwritten at this level. Each blend is done in double and then rounded to a
            // float.
            x[k] = static_cast<float>(static_cast<double>(x[k]) * (1.0 - t) + static_cast<double>(t) * x[k + 1]);
            y[k] = static_cast<float>(static_cast<double>(y[k]) * (1.0 - t) + static_cast<double>(t) * y[k + 1]);
        }
    }
    return {vyx::TruncToInt(x[0]), vyx::TruncToInt(y[0])};
}

TEST(SampleBezier, EverySampleAsEvaluatedAlone) {
    uint32_t state = 12345;
    // The seeded linear congruential step makes the control points the same on every run.
    const auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (const int32_t points : {1, 2, 5, 17, 256}) {
        for (const int32_t n : {1, 15, 16, 17, 33, 256}) {
            std::vector<vyx::Point> controls(points);
            // Coordinates up to 2^26 apart: single precision rounds them.
            for (vyx::Point& p : controls) {
                // next() >> 5 lies in [0, 2^27), so x lies in [-2^26, 2^26), where floats cannot
                // hold every integer. y lies in [0, 4000).
                p = {static_cast<int32_t>(next() >> 5) - (1 << 26), static_cast<int32_t>(next() % 4000)};
            }
            std::vector<int32_t> xs(n), ys(n);
            vyx::SampleBezier(controls, n, xs.data(), ys.data());
            for (int32_t i = 0; i < n; ++i) {
                SCOPED_TRACE(testing::Message() << points << " points, sample " << i << " of " << n);
                EXPECT_EQ(std::make_pair(xs[i], ys[i]), BezierAt(controls, i, n));
            }
        }
    }
}

TEST(SampleBezier, DegenerateCounts) {
    int32_t xs[2] = {99, 99}, ys[2] = {99, 99};
    // A count of 0 writes nothing. A count of 1 writes only the start and leaves the second slot
    // untouched. A single control point repeats itself at every sample.
    vyx::SampleBezier({{4, 6}, {10, 10}}, 0, xs, ys);
    EXPECT_EQ(xs[0], 99);
    vyx::SampleBezier({{4, 6}, {10, 10}}, 1, xs, ys);  // one sample: the start
    EXPECT_EQ(xs[0], 4);
    EXPECT_EQ(ys[0], 6);
    EXPECT_EQ(xs[1], 99);
    vyx::SampleBezier({{7, 8}}, 2, xs, ys);
    EXPECT_EQ(xs[1], 7);
    EXPECT_EQ(ys[1], 8);
}

TEST(StrokeColour, DrawsBlueGreenRedAlwaysAndShiftsByTheLevels) {
    auto e = effecttest::MakeEngine(4, 4);
    // Seed 7 gives fixed draws in the order blue, green, red. A fourth draw is recorded so each
    // case can check that exactly three were used.
    vyx::SeedRandom(*e, 7);
    const int32_t b = vyx::RandomBelow(*e, 255), g = vyx::RandomBelow(*e, 255), r = vyx::RandomBelow(*e, 255);
    const int32_t next = vyx::RandomBelow(*e, 1000);

    // Words: red level 0, green level 1, blue level 2, fixed 3.
    struct Case {
        std::vector<int32_t> words;
        vyx::Paint expected;
    };
    const Case cases[] = {
        {{255, 255, 255, 0}, {uint8_t(b), uint8_t(g), uint8_t(r)}},
        {{0, 0, 0, 0}, {0, 0, 0}},
        {{255, 128, 250, 0}, {uint8_t(std::max(0, b - 5)), uint8_t(std::max(0, g - 127)), uint8_t(r)}},
        {{10, 300, -1, 1}, {255, 300 & 255, 10}},  // fixed: low 8 bits of the levels
        {{INT_MAX, 0, 0, 0}, {0, 0, uint8_t(r)}},  // r + 2^31 - 256: low byte r
        {{INT_MIN, 0, 0, 0}, {0, 0, 0}},           // far below 0, however it is written
    };
    for (const Case& c : cases) {
        // Reseeding before every case makes each call see the same b, g and r.
        vyx::SeedRandom(*e, 7);
        const vyx::Paint p = vyx::StrokeColour(*e, c.words, 0, 3);
        EXPECT_EQ(p.blue, c.expected.blue);
        EXPECT_EQ(p.green, c.expected.green);
        EXPECT_EQ(p.red, c.expected.red);
        // The fourth draw matches only if StrokeColour drew exactly three values, including in the
        // fixed case where they are not used.
        EXPECT_EQ(vyx::RandomBelow(*e, 1000), next);  // exactly three draws
    }
}

}  // namespace
