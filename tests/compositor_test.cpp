// Blending a buffer onto another: blend modes, offsets, HSV conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "effects/common.h"
#include "engine/engine.h"
#include "engine/kinds.h"

namespace {

class Compositor : public ::testing::Test {
protected:
    static constexpr int kWidth = 5;
    static constexpr int kHeight = 4;

    // Each test gets a fresh engine. The lookup tables are built before any blend because overlay
    // reads e->tables.overlay. bufferCount is set to 1 before allocation, which gives the
    // layers[0] used by NullSourceBlendsCanvasOntoTarget. ASSERT_TRUE here ends the test at once
    // if the 5 x 4 buffers cannot be allocated.
    void SetUp() override {
        e = std::make_unique<vyx::Engine>();
        vyx::BuildLookupTables(e->tables);
        e->bufferCount = 1;
        ASSERT_TRUE(vyx::AllocateBuffers(*e, kWidth, kHeight));
    }

    // Buffers are rows of kWidth pixels of 4 bytes each, so (2, 1) is byte 1 * 20 + 2 * 4 = 28.
    // Nothing is bounds-checked: x must stay in [0, kWidth) and y in [0, kHeight).
    uint8_t* At(uint8_t* buffer, int x, int y) { return buffer + y * kWidth * 4 + x * 4; }

    // Every pixel of a buffer set to one colour; the fourth byte marked.
    void Fill(uint8_t* buffer, uint8_t b, uint8_t g, uint8_t r) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = At(buffer, x, y);
                // 0x5A differs from the 0xEE that Number writes, so a test can tell whether a
                // blend copied, kept or changed the fourth byte.
                p[0] = b, p[1] = g, p[2] = r, p[3] = 0x5A;
            }
        }
    }

    // Distinct pixels: blue = column, green = row, red = 100 + index.
    void Number(uint8_t* buffer) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = At(buffer, x, y);
                // Red reaches at most 100 + 19 = 119, so it fits a byte. Blue and green give each
                // pixel's own position, which lets the offset tests check which source pixel
                // landed where.
                p[0] = x, p[1] = y, p[2] = 100 + y * kWidth + x, p[3] = 0xEE;
            }
        }
    }

    // A copy of all kWidth * kHeight * 4 = 80 bytes, compared with == for before-and-after checks.
    std::vector<uint8_t> Image(const uint8_t* buffer) { return {buffer, buffer + kWidth * kHeight * 4}; }

    // Reads the fixture's tileable when it is called, so tests set that member before calling
    // Blend.
    void Blend(const uint8_t* source, int32_t mode, int32_t opacity, int32_t dx = 0, int32_t dy = 0) {
        vyx::CompositeOntoCanvas(*e, {opacity, dx, dy, mode, tileable}, source);
    }

    std::unique_ptr<vyx::Engine> e;
    // False by default: offsets clip rather than wrap unless a test sets it.
    bool tileable = false;
};

struct ChannelCase {
    int32_t mode, opacity;
    // dc is the destination byte and sc the source byte; each is written to all three channels.
    uint8_t dc, sc, expected;
};

TEST_F(Compositor, ChannelModes) {
    // Worked cases: add gives 200 + 100, which saturates at 255. Add at opacity 128 gives 200 *
    // 128 / 255 = 100.39, stored as 100. Average gives (10 + 21) / 2 = 15. Difference gives |10 -
    // 250| = 240. Multiply gives 200 * 128 / 255, stored as 100.
    const ChannelCase cases[] = {
        {0, 255, 200, 100, 255},   // add saturates
        {0, 128, 0, 200, 100},     // o = 200 * 128 / 255
        {1, 255, 10, 21, 15},      // average
        {2, 255, 100, 100, 162},   // screen
        {3, 255, 100, 100, 86},    // soft light
        {4, 255, 50, 80, 0},       // subtract floors at 0
        {4, 255, 80, 50, 30},
        {5, 255, 10, 250, 240},    // difference
        {6, 255, 200, 128, 100},   // multiply
        {7, 255, 100, 120, 120},   // lighten
        {7, 255, 120, 100, 120},
        {8, 255, 100, 120, 100},   // darken
        {8, 255, 120, 100, 100},
        {9, 255, 255, 64, 127},    // overlay[64][255]
        {12, 0, 255, 0, 254},      // normal with the raw source byte
        {12, 128, 200, 100, 149},
        {12, 0, 0, 255, 1},        // negative difference truncates toward zero
        {12, 255, 77, 200, 200},
        {13, 255, 0xF0, 0x3C, 0x30},
        {14, 255, 0xF0, 0x3C, 0xCC},
        {15, 255, 0xF0, 0x3C, 0xFC},
    };
    for (const ChannelCase& c : cases) {
        Fill(e->canvas, c.dc, c.dc, c.dc);
        Fill(e->scratchA, c.sc, c.sc, c.sc);
        // Only pixel (0, 0) is checked, so its fourth byte is marked apart from the rest to show
        // that no mode writes it.
        At(e->canvas, 0, 0)[3] = 0x11;
        Blend(e->scratchA, c.mode, c.opacity);
        const uint8_t* p = At(e->canvas, 0, 0);
        EXPECT_EQ(p[0], c.expected) << "mode " << c.mode << " opacity " << c.opacity;
        EXPECT_EQ(p[1], c.expected);
        EXPECT_EQ(p[2], c.expected);
        EXPECT_EQ(p[3], 0x11) << "fourth byte written by mode " << c.mode;
    }
}

// At opacity 0, add contributes nothing. The whole image, fourth bytes included, must come back
// unchanged.
TEST_F(Compositor, OpacityZeroAddLeavesDestination) {
    Number(e->canvas);
    Fill(e->scratchA, 255, 255, 255);
    auto before = Image(e->canvas);
    Blend(e->scratchA, 0, 0);
    EXPECT_EQ(Image(e->canvas), before);
}

// Full-opacity mode 12 copies the first three bytes of each pixel. The canvas keeps its own 0x5A,
// not the source's 0xEE.
TEST_F(Compositor, NormalAtFullOpacityCopiesThreeChannels) {
    Fill(e->canvas, 9, 9, 9);
    Number(e->scratchA);
    Blend(e->scratchA, 12, 255);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            EXPECT_EQ(0, std::memcmp(At(e->canvas, x, y), At(e->scratchA, x, y), 3));
            EXPECT_EQ(At(e->canvas, x, y)[3], 0x5A);
        }
    }
}

TEST_F(Compositor, ModesOutsideTheTableLeaveDestination) {
    Number(e->canvas);
    Fill(e->scratchA, 200, 100, 50);
    auto before = Image(e->canvas);
    // The loop at the end of OpacityOutsideAByte runs modes 0 to 17. Ids past either end of that
    // range, including the int32 extremes, must change nothing.
    for (int32_t mode : {18, -1, INT32_MAX, INT32_MIN}) {
        Blend(e->scratchA, mode, 255);
        EXPECT_EQ(Image(e->canvas), before) << mode;
    }
}

TEST_F(Compositor, ReplaceWhereLitAndFillWhereBlack) {
    Fill(e->canvas, 0, 0, 0);
    // A single red byte of 1 counts as lit. Mode 16 writes the source (200, 100, 50) only there;
    // mode 17 writes it only where all three bytes are 0.
    At(e->canvas, 1, 0)[2] = 1;  // one lit pixel
    Fill(e->scratchA, 200, 100, 50);
    Blend(e->scratchA, 16, 255);
    EXPECT_EQ(0, std::memcmp(At(e->canvas, 1, 0), "\xC8\x64\x32", 3));
    EXPECT_EQ(0, std::memcmp(At(e->canvas, 0, 0), "\0\0\0", 3));

    Fill(e->canvas, 0, 0, 0);
    At(e->canvas, 1, 0)[2] = 1;
    Blend(e->scratchA, 17, 255);
    EXPECT_EQ(0, std::memcmp(At(e->canvas, 1, 0), "\0\0\1", 3));
    EXPECT_EQ(0, std::memcmp(At(e->canvas, 0, 0), "\xC8\x64\x32", 3));
}

TEST_F(Compositor, LuminosityAndColour) {
    // Luminosity: hue and saturation of the destination, value of the source.
    Fill(e->canvas, 200, 0, 0);
    Fill(e->scratchA, 50, 50, 50);
    Blend(e->scratchA, 10, 255);
    // The destination has only c0 = 200. It keeps that hue and full saturation, and takes value
    // 50, the source's maximum, giving 0x32 in c0.
    EXPECT_EQ(0, std::memcmp(At(e->canvas, 2, 2), "\x32\0\0", 3));

    // A grey destination has no saturation to lend: the source's value, grey.
    Fill(e->canvas, 100, 100, 100);
    Fill(e->scratchA, 10, 20, 30);
    Blend(e->scratchA, 10, 255);
    // The value is the source's largest channel, 30, which is 0x1E.
    EXPECT_EQ(0, std::memcmp(At(e->canvas, 2, 2), "\x1E\x1E\x1E", 3));

    // Colour: hue and saturation of the source, value of the destination.
    Fill(e->canvas, 100, 100, 100);
    Fill(e->scratchA, 255, 0, 0);
    Blend(e->scratchA, 11, 255);
    // The source is pure c0 at full saturation. It takes the destination's value of 100, which is
    // 0x64.
    EXPECT_EQ(0, std::memcmp(At(e->canvas, 2, 2), "\x64\0\0", 3));
}

TEST_F(Compositor, OffsetsClipOrWrap) {
    struct Case { int32_t dx, dy; bool tileable; };
    // Canvas (x, y) is expected to show source (x + dx, y + dy). When wrapping, each coordinate is
    // taken modulo the image size; when clipping, any pixel whose source falls outside keeps the
    // canvas fill of 7.
    const Case cases[] = {
        {1, 0, false}, {1, 0, true}, {0, -1, false}, {0, -1, true}, {-2, 3, true}, {-2, 3, false},
        {kWidth, 0, true}, {-kWidth, -kHeight, true}, {kWidth, 0, false},
        // Beyond one image size: reduced modulo the size when wrapping, all outside when clipping.
        {kWidth + 1, 0, true}, {-3 * kWidth + 1, 2 * kHeight - 1, true}, {INT32_MAX, INT32_MIN, true},
        {5 * kWidth, 0, false}, {INT32_MIN, INT32_MAX, false},
    };
    for (const Case& c : cases) {
        Fill(e->canvas, 7, 7, 7);
        Number(e->scratchA);
        tileable = c.tileable;
        Blend(e->scratchA, 12, 255, c.dx, c.dy);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // These sums are 64-bit so that x + INT32_MAX cannot overflow.
                int64_t sx = x + int64_t{c.dx}, sy = y + int64_t{c.dy};
                bool inside = true;
                if (c.tileable) {
                    // This makes negative remainders positive. For example sx = -3 gives -3 % 5 =
                    // -3, then 2, then 2.
                    sx = (sx % kWidth + kWidth) % kWidth;
                    sy = (sy % kHeight + kHeight) % kHeight;
                } else {
                    inside = sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight;
                }
                // "\7\7\7" is the colour that Fill wrote, so it marks a pixel that the blend did
                // not cover.
                const uint8_t* want = inside ? At(e->scratchA, sx, sy) : reinterpret_cast<const uint8_t*>("\7\7\7");
                ASSERT_EQ(0, std::memcmp(At(e->canvas, x, y), want, 3))
                    << "dx " << c.dx << " dy " << c.dy << " tileable " << c.tileable << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(Compositor, OffsetExamples) {
    Fill(e->canvas, 7, 7, 7);
    Number(e->scratchA);
    Blend(e->scratchA, 12, 255, 1, 0);
    // With dx = 1, the last column would read source column 5, which is outside, so it keeps 7
    // when clipped. Tiled, it wraps to source column 0, whose blue byte is 0.
    EXPECT_EQ(At(e->canvas, kWidth - 1, 0)[2], 7);   // last column unchanged
    EXPECT_EQ(At(e->canvas, 0, 0)[0], 1);            // shows source column 1
    tileable = true;
    Blend(e->scratchA, 12, 255, 1, 0);
    EXPECT_EQ(At(e->canvas, kWidth - 1, 0)[0], 0);   // shows source column 0

    Fill(e->canvas, 7, 7, 7);
    tileable = false;
    // With dy = -1, canvas row 0 would read source row -1, which is outside, while row 1 reads
    // source row 0, whose green byte is 0.
    Blend(e->scratchA, 12, 255, 0, -1);
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(At(e->canvas, x, 0)[1], 7);  // first row unchanged
    EXPECT_EQ(At(e->canvas, 0, 1)[1], 0);
}

TEST_F(Compositor, NullSourceBlendsCanvasOntoTarget) {
    Number(e->canvas);
    Fill(e->layers[0], 1, 1, 1);
    auto canvas = Image(e->canvas);
    // Mode 0 (add) at full opacity blends the canvas into layers[0] and leaves the canvas as it
    // was. Each layer byte becomes the canvas byte plus 1; with at most 119 + 1 = 120, nothing
    // saturates.
    vyx::CompositeCanvasOnto(*e, {255, 0, 0, 0}, e->layers[0]);
    EXPECT_EQ(Image(e->canvas), canvas);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* c = At(e->canvas, x, y);
            const uint8_t* l = At(e->layers[0], x, y);
            EXPECT_EQ(l[0], c[0] + 1);
            EXPECT_EQ(l[2], c[2] + 1);
            EXPECT_EQ(l[3], 0x5A);
        }
    }
}

TEST_F(Compositor, MissingBuffersAreANoOp) {
    Number(e->canvas);
    auto before = Image(e->canvas);
    vyx::CompositeCanvasOnto(*e, {255, 0, 0, 0}, nullptr);
    Blend(nullptr, 0, 255);
    EXPECT_EQ(Image(e->canvas), before);

    auto bare = std::make_unique<vyx::Engine>();  // no buffers at all
    // An engine with no allocated buffers: this only checks that neither call crashes.
    vyx::CompositeCanvasOnto(*bare, {255, 0, 0, 0}, e->scratchA);
    vyx::CompositeOntoCanvas(*bare, {255, 0, 0, 0}, e->scratchA);
}

TEST_F(Compositor, OpacityOutsideAByte) {
    // Overlay clamps its row index; other modes follow the formulas and keep the low byte.
    Fill(e->canvas, 10, 10, 10);
    Fill(e->scratchA, 200, 200, 200);
    // Overlay clamps its row index to 0..255, so opacities of 1000 and -1000 read rows 255 and 0.
    Blend(e->scratchA, 9, 1000);
    EXPECT_EQ(At(e->canvas, 0, 0)[0], e->tables.overlay[255][10]);
    Fill(e->canvas, 10, 10, 10);
    Blend(e->scratchA, 9, -1000);
    EXPECT_EQ(At(e->canvas, 0, 0)[0], e->tables.overlay[0][10]);

    Fill(e->canvas, 10, 10, 10);
    Fill(e->scratchA, 20, 20, 20);
    // The scaled source is 20 * -255 / 255 = -20, so the result is 10 - 20 = -10, stored as its
    // low byte, 246.
    Blend(e->scratchA, 0, -255);  // o = -20: min(255, 10 - 20) = -10
    EXPECT_EQ(At(e->canvas, 0, 0)[0], static_cast<uint8_t>(-10));

    // Every mode survives the extreme opacities (the sanitizer build checks overflow).
    for (int32_t opacity : {INT32_MAX, INT32_MIN, 256, -1}) {
        for (int32_t mode = 0; mode < 18; ++mode) {
            Number(e->canvas);
            Number(e->scratchA);
            Blend(e->scratchA, mode, opacity);
        }
    }
}

// Every kind that blends reads opacity, offsets and mode from its words; the
// offsets come back clamped into the image as the kinds declare them.
TEST_F(Compositor, BlendFromWordsClampsAndWritesBack) {
    // In every kind that has a "blend" word, the opacity word sits three words before the mode
    // word, with the x and y offsets between them.
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        vyx::Record record = vyx::DefaultRecord(*vyx::FindEffectKind(id));
        const vyx::WordInfo* mode = nullptr;
        for (const vyx::WordInfo& w : vyx::EffectWordTable(id).words) {
            if (w.name == "blend") mode = &w;
        }
        if (!mode) continue;
        SCOPED_TRACE(id);
        const int opacity = mode->word - 3;
        // The record is rewritten on each pass because BlendFromWords writes the clamped offsets
        // back into it. The expected values are plus or minus (size - 1): x is 4 or -4, y is 3 or
        // -3.
        for (auto [x, y] : {std::pair{10000, -10000}, std::pair{INT32_MIN, INT32_MAX}}) {
            record[opacity] = 128;
            record[opacity + 1] = x;
            record[opacity + 2] = y;
            record[mode->word] = 3;
            vyx::Step step{record, true};
            const vyx::Blend b = vyx::BlendFromWords(*e, step, opacity);
            const int32_t wantX = x > 0 ? kWidth - 1 : 1 - kWidth;
            const int32_t wantY = y > 0 ? kHeight - 1 : 1 - kHeight;
            EXPECT_EQ(record[opacity + 1], wantX);
            EXPECT_EQ(record[opacity + 2], wantY);
            EXPECT_EQ(b.opacity, 128);
            EXPECT_EQ(b.xOffset, wantX);
            EXPECT_EQ(b.yOffset, wantY);
            EXPECT_EQ(b.mode, 3);
            EXPECT_TRUE(b.tileable);
        }
    }
}

// Fills the three channel fields and converts them in place.
vyx::Hsv ToHsv(int32_t c0, int32_t c1, int32_t c2) {
    vyx::Hsv hsv;
    hsv.c0 = c0, hsv.c1 = c1, hsv.c2 = c2;
    vyx::PixelToHsv(hsv);
    return hsv;
}

TEST(Hsv, GreyAndPrimaries) {
    // A grey has no hue: h is -1 and s is 0. On the way back, v = 77.9 is truncated to 77.
    vyx::Hsv grey = ToHsv(77, 77, 77);
    EXPECT_EQ(grey.s, 0.0f);
    EXPECT_EQ(grey.h, -1.0f);
    EXPECT_EQ(grey.v, 77.0f);
    grey.v = 77.9f;
    vyx::HsvToPixel(grey);
    EXPECT_EQ(grey.c0, 77);
    EXPECT_EQ(grey.c1, 77);
    EXPECT_EQ(grey.c2, 77);

    struct Case { int32_t c0, c1, c2; float h; };
    // Hue is measured from c0: pure c0 is 0, pure c1 is 120 and pure c2 is 240.
    const Case primaries[] = {{255, 0, 0, 0}, {0, 255, 0, 120}, {0, 0, 255, 240}, {255, 255, 0, 60}, {255, 0, 255, 300}};
    for (const Case& c : primaries) {
        vyx::Hsv hsv = ToHsv(c.c0, c.c1, c.c2);
        EXPECT_EQ(hsv.h, c.h);
        EXPECT_EQ(hsv.s, 1.0f);
        EXPECT_EQ(hsv.v, 255.0f);
    }
    EXPECT_EQ(ToHsv(255, 255, 0).h, 60.0f);  // a tie goes to c0
}

TEST(Hsv, NegativeHueWrapsAndIsRoundedToSingle) {
    // c0 largest with c1 < c2 gives a negative h that gains 360.
    vyx::Hsv hsv = ToHsv(200, 10, 40);
    // Here c0 = 200 is the largest and the delta is 190. The hue is 60 * (10 - 40) / 190 = -9.47,
    // plus 360 gives 350.53. The float casts reproduce the single-precision rounding at each
    // stage.
    EXPECT_EQ(hsv.h, static_cast<float>(static_cast<float>(60 * (-30 / 190.0)) + 360.0));
    EXPECT_EQ(hsv.s, static_cast<float>(190 / 200.0));
}

TEST(Hsv, RoundTripKeepsEveryByteCloseAndPrimariesExact) {
    // Steps of 17, 15 and 51 each reach 0 and 255 exactly, so black, white and the pure channels
    // are part of the grid.
    for (int c0 = 0; c0 < 256; c0 += 17) {
        for (int c1 = 0; c1 < 256; c1 += 15) {
            for (int c2 = 0; c2 < 256; c2 += 51) {
                vyx::Hsv hsv = ToHsv(c0, c1, c2);
                vyx::HsvToPixel(hsv);
                ASSERT_NEAR(hsv.c0, c0, 1);
                ASSERT_NEAR(hsv.c1, c1, 1);
                ASSERT_NEAR(hsv.c2, c2, 1);
            }
        }
    }
    vyx::Hsv red = ToHsv(0, 0, 255);
    vyx::HsvToPixel(red);
    EXPECT_EQ(red.c2, 255);
    EXPECT_EQ(red.c0, 0);
}

TEST(Hsv, HueOutsideTheCircleKeepsTheChannels) {
    vyx::Hsv hsv;
    hsv.c0 = 1, hsv.c1 = 2, hsv.c2 = 3;
    // Hue 360 falls in sector 6, which matches no case, so the channels stay 1, 2, 3.
    hsv.h = 360, hsv.s = 0.5f, hsv.v = 100;
    vyx::HsvToPixel(hsv);
    EXPECT_EQ(hsv.c0, 1);
    EXPECT_EQ(hsv.c2, 3);

    // A hue just below zero still truncates into sector 0; from -60 down it keeps.
    hsv.h = -30, hsv.s = 1, hsv.v = 255;
    vyx::HsvToPixel(hsv);
    EXPECT_EQ(hsv.c0, 255);
    EXPECT_EQ(hsv.c1, -127);
    EXPECT_EQ(hsv.c2, 0);
    hsv.c0 = 1, hsv.c1 = 2, hsv.c2 = 3;
    hsv.h = -60;
    vyx::HsvToPixel(hsv);
    EXPECT_EQ(hsv.c1, 2);

    // s = 7 is stored back as 1. Hue 90 is sector 1, where c1 carries the value, clamped to 255,
    // and c2 is 0.
    hsv.h = 90, hsv.s = 7, hsv.v = 1e12f;  // saturation limited to 1, channels to 255
    vyx::HsvToPixel(hsv);
    EXPECT_EQ(hsv.s, 1.0f);
    EXPECT_EQ(hsv.c1, 255);
    EXPECT_EQ(hsv.c2, 0);
}

}  // namespace
