// Smoothing: SoftenBuffer in both edge modes, blur (7), sharpen (35) and
// threshold band (30).
#include <climits>

#include "effect_test_support.h"
#include "effects/filters/smoothing.h"
#include "engine/wavefront.h"

namespace {

using effecttest::At;

class Smoothing : public ::testing::Test {
protected:
    void Make(int width, int height) { e = effecttest::MakeEngine(width, height); }

    uint8_t& Byte(uint8_t* buffer, int x, int y, int channel = 0) {
        return const_cast<uint8_t*>(At(*e, buffer, x, y))[channel];
    }
    uint8_t& Canvas(int x, int y, int channel = 0) { return Byte(e->canvas, x, y, channel); }

    void Soften(bool tileable, int32_t passes) { vyx::SoftenBuffer(*e, e->canvas, passes, tileable); }

    // Runs a record over the canvas as it stands.
    void Apply(int32_t id, std::vector<std::pair<int, int32_t>> words, bool tileable) {
        record = effecttest::RecordOf(id, std::move(words));
        vyx::RunEffect(*e, record, tileable);
    }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(Smoothing, SoftenSpreadsOneLitByteInRasterOrder) {
    // Up and left of the byte are computed while it is still 255; right and
    // below already see its new value.
    struct Expected {
        int dx, dy, value;
    };
    struct Case {
        bool tileable;
        std::vector<Expected> bytes;
    };
    const Case cases[] = {
        {false, {{0, -1, 31}, {-1, 0, 31}, {0, 0, 135}, {1, 0, 17}, {0, 1, 17}, {1, -1, 3}, {-1, 1, 3}, {1, 1, 4},
                 {-1, -1, 0}}},
        // (U + D + L + R) / 8 + c / 2: the centre becomes 62 / 8 + 127.
        {true, {{0, -1, 31}, {-1, 0, 31}, {0, 0, 134}, {1, 0, 17}, {0, 1, 17}, {1, -1, 3}, {-1, 1, 3}, {1, 1, 4},
                {-1, -1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tileable " << c.tileable);
        Make(9, 7);
        Canvas(4, 3) = 255;
        Soften(c.tileable, 1);
        for (const Expected& b : c.bytes) EXPECT_EQ(Canvas(4 + b.dx, 3 + b.dy), b.value) << b.dx << "," << b.dy;
        EXPECT_EQ(Canvas(4, 3, 1), 0);  // channels do not mix
    }
}

TEST_F(Smoothing, SoftenEdges) {
    Make(4, 4);
    // Clamped: outside neighbours are the byte itself, (255 + 510 / 4) / 2.
    Canvas(0, 0) = 255;
    Soften(false, 1);
    EXPECT_EQ(Canvas(0, 0), 191);
    EXPECT_EQ(Canvas(3, 0), 0);
    EXPECT_EQ(Canvas(0, 3), 0);

    // Wrapped: the corner's left and upper neighbours are the far edges, still
    // old; the far edges then see the corner's new value 127 across the seam.
    Make(4, 4);
    Canvas(0, 0) = 255;
    Soften(true, 1);
    EXPECT_EQ(Canvas(0, 0), 127);
    EXPECT_EQ(Canvas(3, 0), 16);  // (1 + 127) / 8: left (2, 0) is 1
    EXPECT_EQ(Canvas(0, 3), 16);

    // A single pixel is its own neighbour every way.
    Make(1, 1);
    Canvas(0, 0) = 255;
    Soften(false, 3);
    EXPECT_EQ(Canvas(0, 0), 255);
    Soften(true, 1);
    EXPECT_EQ(Canvas(0, 0), 254);
}

TEST_F(Smoothing, UniformBufferFollowsTheFormulaInBothEdgeModes) {
    // Clamped, (c + 4c / 4) / 2 keeps every value; wrapped, 4c / 8 + c / 2
    // loses one from an odd value, once: the even result is kept.
    struct Case {
        bool tileable;
        uint8_t value;
        int32_t passes;
        uint8_t expected;
    };
    for (const Case& c : {Case{false, 201, 5, 201}, Case{false, 200, 1, 200}, Case{true, 200, 1, 200},
                          Case{true, 201, 1, 200}, Case{true, 255, 1, 254}, Case{true, 1, 1, 0},
                          Case{true, 7, 3, 6}}) {
        SCOPED_TRACE(testing::Message() << "tileable " << c.tileable << " value " << int(c.value));
        Make(6, 5);
        std::memset(e->canvas, c.value, e->imageBytes);
        Soften(c.tileable, c.passes);
        EXPECT_EQ(effecttest::Image(*e, e->canvas), std::vector<uint8_t>(e->imageBytes, c.expected));
    }
}

TEST_F(Smoothing, PassCounts) {
    Make(16, 12);
    for (uint32_t i = 0; i < e->imageBytes; ++i) e->canvas[i] = static_cast<uint8_t>(i * 37 % 251);
    const std::vector<uint8_t> picture = effecttest::Image(*e, e->canvas);

    for (int32_t passes : {0, -1, INT_MIN}) {
        Soften(false, passes);
        EXPECT_EQ(effecttest::Image(*e, e->canvas), picture);
    }

    // Two passes are one pass twice.
    Soften(true, 1);
    Soften(true, 1);
    const std::vector<uint8_t> twice = effecttest::Image(*e, e->canvas);
    std::memcpy(e->canvas, picture.data(), picture.size());
    Soften(true, 2);
    EXPECT_EQ(effecttest::Image(*e, e->canvas), twice);

    // Passes stop changing the buffer long before a huge count runs out.
    for (bool tileable : {false, true}) {
        std::memcpy(e->canvas, picture.data(), picture.size());
        Soften(tileable, 3000);
        const std::vector<uint8_t> settled = effecttest::Image(*e, e->canvas);
        Soften(tileable, 1);
        ASSERT_EQ(effecttest::Image(*e, e->canvas), settled);
        std::memcpy(e->canvas, picture.data(), picture.size());
        Soften(tileable, INT_MAX);
        EXPECT_EQ(effecttest::Image(*e, e->canvas), settled);
    }
}

TEST_F(Smoothing, BlurSoftensThenAveragesNeighbours) {
    Make(9, 7);
    for (uint32_t i = 0; i < e->imageBytes; ++i) e->canvas[i] = static_cast<uint8_t>(i * 13 % 256);
    const std::vector<uint8_t> picture = effecttest::Image(*e, e->canvas);
    Apply(7, {{3, 0}, {4, 0}}, false);
    EXPECT_EQ(effecttest::Image(*e, e->canvas), picture);
    Apply(7, {{3, -4}, {4, INT_MIN}}, true);
    EXPECT_EQ(effecttest::Image(*e, e->canvas), picture);

    Apply(7, {}, true);  // one soft pass by default
    const std::vector<uint8_t> blurred = effecttest::Image(*e, e->canvas);
    std::memcpy(e->canvas, picture.data(), picture.size());
    Soften(true, 1);
    EXPECT_EQ(effecttest::Image(*e, e->canvas), blurred);

    // The neighbour average leaves out the centre: a lone 255 becomes
    // (63 + 63) / 4 from its already averaged upper and left neighbours.
    std::memset(e->canvas, 0, e->imageBytes);
    Canvas(4, 3) = 255;
    Canvas(0, 0) = 255;
    Apply(7, {{3, 0}, {4, 1}}, false);
    EXPECT_EQ(Canvas(4, 2), 63);
    EXPECT_EQ(Canvas(3, 3), 63);
    EXPECT_EQ(Canvas(4, 3), 31);
    EXPECT_EQ(Canvas(5, 3), 11);  // (15 above + 31 left) / 4
    EXPECT_EQ(Canvas(0, 0), 127);  // clamped corner: itself twice, (255 + 255) / 4

    // Wrapped, the corner's outside neighbours are the far edges, all 0: the
    // corner goes dark first and nothing is left to spread.
    std::memset(e->canvas, 0, e->imageBytes);
    Canvas(0, 0) = 255;
    Apply(7, {{3, 0}, {4, 1}}, true);
    EXPECT_TRUE(effecttest::Lit(*e, e->canvas).empty());
}

// The in-place mixes as a plain pass in raster order, byte by byte: a byte
// reads its upper and left neighbours already mixed, its lower and right ones
// not yet, and at a clamped edge itself.
using MixFormula = int (*)(int c, int sum);

void RasterOrderMix(const vyx::Engine& e, uint8_t* buffer, bool wrap, MixFormula formula, int32_t passes) {
    const int w = e.width;
    const int h = e.height;
    auto byte = [&](int x, int y, int channel) -> uint8_t& { return buffer[e.rowOffset[y] + 4 * x + channel]; };
    for (int32_t pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            const int up = y > 0 ? y - 1 : wrap ? h - 1 : y;
            const int down = y + 1 < h ? y + 1 : wrap ? 0 : y;
            for (int x = 0; x < w; ++x) {
                const int left = x > 0 ? x - 1 : wrap ? w - 1 : x;
                const int right = x + 1 < w ? x + 1 : wrap ? 0 : x;
                for (int c = 0; c < 4; ++c) {
                    const int sum = byte(x, up, c) + byte(x, down, c) + byte(left, y, c) + byte(right, y, c);
                    byte(x, y, c) = static_cast<uint8_t>(formula(byte(x, y, c), sum));
                }
            }
        }
    }
}

TEST_F(Smoothing, BlurOnWorkersMatchesARasterOrderPass) {
    // Sizes around the wavefront's bands and blocks: partial last bands and
    // blocks, a block ending on the last pixel, single rows and columns.
    struct Size {
        int width, height;
    };
    const int block = vyx::kWavefrontBlockColumns;
    const int band = vyx::kWavefrontBandRows;
    const MixFormula wrapped = [](int c, int sum) { return sum / 8 + c / 2; };
    const MixFormula clamped = [](int c, int sum) { return (c + sum / 4) / 2; };
    const MixFormula average = [](int, int sum) { return sum / 4; };
    for (const Size size : {Size{3 * block + 5, 2 * band + 5}, Size{2 * block + 1, band + 1}, Size{block + 1, 3 * band},
                            Size{block, band}, Size{1, 2 * band + 3}, Size{2 * block + 7, 1}}) {
        for (bool tileable : {false, true}) {
            for (int32_t threads : {2, 3}) {
                SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << (tileable ? " tiled" : "")
                                                << ", " << threads << " threads");
                Make(size.width, size.height);
                e->threads = threads;
                e->minParallelPixels = 0;
                effecttest::FillRandom(*e, e->canvas, 17 + size.width);
                std::vector<uint8_t> expected = effecttest::Image(*e, e->canvas);
                RasterOrderMix(*e, expected.data(), tileable, tileable ? wrapped : clamped, 3);
                RasterOrderMix(*e, expected.data(), tileable, average, 2);
                Apply(7, {{3, 3}, {4, 2}}, tileable);
                EXPECT_EQ(effecttest::Image(*e, e->canvas), expected);
            }
        }
    }
}

TEST_F(Smoothing, SharpenRaisesOnlyBytesAboveTheirSoftenedValue) {
    // A one-pixel-wide, two-row image: wrapped, byte 200 over 0 softens to
    // (400 + 0) / 8 + 100 = 150, and the 0 below to (150 + 150) / 8 = 37.
    Make(1, 2);
    Canvas(0, 0) = 200;
    Canvas(0, 0, 3) = 200;  // the fourth byte is sharpened too
    Canvas(0, 1) = 0;
    Apply(35, {{3, 100}}, true);
    EXPECT_EQ(Canvas(0, 0), 250);
    EXPECT_EQ(Canvas(0, 0, 3), 250);
    EXPECT_EQ(Canvas(0, 1), 0);
    EXPECT_EQ(Byte(e->scratchA, 0, 0), 150);  // the softened copy stays in scratch A

    // A byte darker than its softened value keeps it, whatever the threshold.
    Canvas(0, 0) = 200;
    Canvas(0, 1) = 100;  // softens to (175 + 175 + 100 + 100) / 8 + 50 = 118
    Apply(35, {{3, 100}}, true);
    EXPECT_EQ(Canvas(0, 1), 100);

    // Clamped, 200 over 0 softens to (200 + 600 / 4) / 2 = 175: d = 25.
    struct Case {
        int32_t amount, threshold, passes;
        uint8_t expected;
    };
    for (const Case& c : {
             Case{100, 0, 1, 225},
             Case{300, 0, 1, 255},   // clamped to 255
             Case{-100, 0, 1, 175},  // a negative amount pulls toward the softened value
             Case{-2000, 0, 1, 0},
             Case{100, 50, 1, 200},  // 2 |d| = 50 is not above the threshold
             Case{100, 49, 1, 225},
             Case{100, 0, 0, 200},   // no softening: nothing to sharpen
             // The amount is stored single: 4 x 0.01f is just below 0.04, so
             // 25 x amount stays below 1.
             Case{4, 0, 1, 200},
             Case{5, 0, 1, 201},
         }) {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << " threshold " << c.threshold);
        Canvas(0, 0) = 200;
        Canvas(0, 1) = 0;
        Apply(35, {{3, c.amount}, {4, c.passes}, {5, c.threshold}}, false);
        EXPECT_EQ(Canvas(0, 0), c.expected);
    }
}

TEST_F(Smoothing, ThresholdBandWhitensPixelsWhoseMeanLiesInTheBand) {
    struct Case {
        int32_t lower, upper;
        uint8_t level, expected;
    };
    for (const Case& c : {Case{64, 192, 100, 255}, Case{64, 192, 10, 0}, Case{64, 192, 250, 0},
                          Case{64, 192, 64, 255}, Case{64, 192, 192, 255}, Case{64, 192, 193, 0},
                          Case{192, 64, 100, 0}, Case{INT_MIN, INT_MAX, 0, 255}, Case{INT_MAX, INT_MAX, 255, 0},
                          Case{INT_MIN, INT_MIN, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.lower << " .. " << c.upper << " level " << int(c.level));
        Make(3, 2);
        for (int i = 0; i < 6; ++i) {
            uint8_t* p = e->canvas + 4 * i;
            p[0] = p[1] = p[2] = c.level;
            p[3] = 77;
        }
        Apply(30, {{3, c.lower}, {4, c.upper}}, false);
        for (int i = 0; i < 6; ++i) {
            const uint8_t* p = e->canvas + 4 * i;
            EXPECT_EQ(p[0], c.expected);
            EXPECT_EQ(p[1], c.expected);
            EXPECT_EQ(p[2], c.expected);
            EXPECT_EQ(p[3], 77);
        }
    }
    // The mean, not each channel, is tested: (0, 0, 255) has mean 85.
    Make(2, 1);
    Canvas(0, 0, 2) = 255;
    Canvas(1, 0, 0) = 10;
    Apply(30, {}, false);
    EXPECT_EQ(Canvas(0, 0, 0), 255);
    EXPECT_EQ(Canvas(1, 0, 2), 0);

    // Softening afterwards smooths the fourth bytes as well.
    Make(2, 1);
    Canvas(0, 0, 3) = 200;
    Apply(30, {{5, 1}}, false);
    EXPECT_EQ(Canvas(0, 0, 3), (200 + (200 + 200 + 200 + 0) / 4) / 2);
}

}  // namespace
