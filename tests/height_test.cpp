// Height effects 22 and 23: whole images against a plain step-by-step
// reading, the columns' exact shades, the relief's light and its spread limit.
#include <climits>
#include <cmath>
#include <random>

#include "effect_test_support.h"

namespace {

using effecttest::Image;
using Words = std::vector<std::pair<int, int32_t>>;

// Reads the 4-byte pixel at (x, y) of a packed image of the given width; memcpy copies it
// byte-wise from the vector's storage.
uint32_t Get(const std::vector<uint8_t>& image, int width, int x, int y) {
    uint32_t p;
    std::memcpy(&p, image.data() + (static_cast<size_t>(y) * width + x) * 4, 4);
    return p;
}

// Adds the three low bytes, giving a height from 0 for black to 765 for white.
int Sum(uint32_t p) { return (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF); }

// Extrusion as written: every column drawn in turn, later ones over earlier ones.
std::vector<uint8_t> ReferenceExtrude(const vyx::Engine& e, const vyx::Record& w) {
    const std::vector<uint8_t> copy = Image(e, e.canvas);
    // Heights come from the canvas copy when word 4 is 0, and otherwise from the layer named by
    // word 5.
    const std::vector<uint8_t> map = w[4] == 0 ? copy : Image(e, e.layers[w[5]]);
    std::vector<uint8_t> out = copy;
    // A divisor of 0 or below, INT_MIN included, acts as 1.
    const int d = std::max(w[3], 1);
    const int64_t imageBytes = e.imageBytes, rowBytes = e.width * 4;
    int64_t P = 0;
    // The loop runs 768 / d rows past the bottom, wrapping back to the top rows. Since 768 exceeds
    // the tallest height of 765, columns from those rows can still reach up into the image. With d
    // = 16 that is 48 extra rows.
    for (int r = 0; r < e.height + 768 / d; ++r) {
        int sr = r;
        while (sr >= e.height) sr -= e.height;
        for (int x = 0; x < e.width; ++x, P += 4) {
            const uint32_t c = Get(copy, e.width, x, sr);
            const int h = Sum(Get(map, e.width, x, sr)) / d;
            // P keeps growing past the image, so put drops every write that falls outside the
            // image's bytes.
            auto put = [&](int64_t p, int b, int g, int r) {
                if (p < 0 || p >= imageBytes) return;
                out[p] = static_cast<uint8_t>(b), out[p + 1] = static_cast<uint8_t>(g), out[p + 2] = static_cast<uint8_t>(r);
            };
            // A zero height blackens the three colour bytes and keeps the fourth.
            if (h == 0) {
                put(P, 0, 0, 0);
                continue;
            }
            // The shade steps are 16.16 fixed point. For white and h = 47, a step is 255 * 65536 /
            // 47 = 355567.
            const int sB = (c & 0xFF) * 65536 / h, sG = ((c >> 8) & 0xFF) * 65536 / h, sR = ((c >> 16) & 0xFF) * 65536 / h;
            int aB = 0, aG = 0, aR = 0;
            // Each column is drawn upward from its base, starting at 0 and brightening, over
            // whatever earlier columns left.
            for (int i = 0; i < h; ++i) {
                put(P - i * rowBytes, aB >> 16, aG >> 16, aR >> 16);
                aB += sB, aG += sG, aR += sR;
            }
        }
    }
    return out;
}

// The largest spread whose height map fits in a scratch buffer.
int32_t SpreadLimit(const vyx::Engine& e) {
    // The relief's map needs (W + 2) * (H + s + 3) bytes, and a scratch buffer holds (W + 4) * (H
    // + 4) * 4; the formula solves for s. For 1 x 1 that gives 100 / 3 - 1 - 3 = 29, and the map
    // then takes 3 * 33 = 99 bytes.
    return static_cast<int32_t>(int64_t{e.width + 4} * (e.height + 4) * 4 / (e.width + 2) - e.height - 3);
}

// The relief with its height map as one flat byte array, addressed linearly.
std::vector<uint8_t> ReferenceRelief(const vyx::Engine& e, const vyx::Record& w, bool tileable) {
    const int W = e.width, H = e.height, s = w[7], stride = W + 2;
    const std::vector<uint8_t> source = Image(e, w[6] == 0 ? e.canvas : e.layers[w[8]]);
    // Each map row has one edge byte on each side. The rows begin one row into the array and run s
    // + 2 rows past the image, because the gradients below look down as far as row y + s + 1.
    std::vector<uint8_t> map(static_cast<size_t>(stride) * (H + s + 3));
    auto hm = [&](int x, int y) -> uint8_t& { return map[stride * (y + 1) + x]; };
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint32_t p = Get(source, W, x, y);
            // The sum of the three grey-table entries is stored in one byte.
            hm(x, y) = e.tables.greyBlue[p & 0xFF] + e.tables.greyGreen[(p >> 8) & 0xFF] + e.tables.greyRed[(p >> 16) & 0xFF];
        }
        // A tileable map copies the opposite edge column; otherwise it repeats its own edge
        // column.
        hm(-1, y) = tileable ? hm(W - 1, y) : hm(0, y);
        hm(W, y) = tileable ? hm(0, y) : hm(W - 1, y);
    }
    for (int j = 0; j <= s + 1; ++j) {
        // The rows below the image repeat the top rows when tileable, and the last row otherwise.
        for (int x = -1; x <= W; ++x) hm(x, H + j) = tileable ? hm(x, j) : hm(x, H - 1);
    }
    // Words 4 and 5 are the light's azimuth and elevation in degrees, converted here to radians.
    const double a = w[4] * 0.017453292519943295, el = w[5] * 0.017453292519943295;
    const int Lx = static_cast<int>(std::cos(a) * std::cos(el) * 255.9);
    const int Ly = static_cast<int>(std::sin(a) * std::cos(el) * 255.9);
    // The elevation's sine is taken in float. With the default 100 degrees, 0.9848 * 255.9 gives
    // Lz = 252.
    const int Lz = static_cast<int>(std::sin(static_cast<float>(el)) * 255.9);
    // The vertical normal term shrinks as word 3 grows, with 0 or less read as 1.
    const int kz = 1530 / std::max(w[3], 1);
    std::vector<uint8_t> out = Image(e, e.canvas);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // gx compares the column left of x with the column s to the right across three rows;
            // gy compares the row s + 1 below with the row above.
            const int gx = hm(x - 1, y) + hm(x - 1, y + 1) + hm(x - 1, y + 2) - hm(x + s, y) - hm(x + s, y + 1) - hm(x + s, y + 2);
            const int gy = hm(x - 1, y + s + 1) + hm(x, y + s + 1) + hm(x + 1, y + s + 1) - hm(x - 1, y) - hm(x, y) - hm(x + 1, y);
            // A flat spot takes Lz unchanged; elsewhere the light's dot product with the normal is
            // divided by the normal's length, and a negative result is clamped to 0.
            int f = Lz;
            if (gx != 0 || gy != 0) {
                const int t = gx * Lx + gy * Ly + kz * Lz;
                f = t < 0 ? 0 : static_cast<int>(t / std::sqrt(static_cast<double>(gx * gx + gy * gy + kz * kz)));
            }
            uint8_t* p = out.data() + (static_cast<size_t>(y) * W + x) * 4;
            // The cast keeps only the low byte, so a negative Lz from light below wraps rather
            // than clamping.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * f) >> 8);
        }
    }
    return out;
}

class Height : public ::testing::Test {
protected:
    // A fresh picture, in a new engine only when the size changes.
    void Use(int width, int height) {
        // The engine is reused while the size stays the same; fixed seeds make every picture the
        // same from run to run.
        if (!e || e->width != width || e->height != height) e = effecttest::MakeEngine(width, height);
        Fill(e->canvas, 7);
        Fill(e->layers[0], 8);
    }

    // Random pixels, with runs of flat colour and some black so that columns
    // and gradients of every kind occur.
    void Fill(uint8_t* buffer, uint32_t seed) {
        std::mt19937 rng(seed);
        uint32_t p = 0;
        for (int y = 0; y < e->height; ++y) {
            for (int x = 0; x < e->width; ++x) {
                // A roll of 0 to 3 picks a new colour, and 4 keeps only the top byte, giving
                // black. Rolls 5 to 7 repeat the last pixel and so build flat runs.
                const uint32_t roll = rng() % 8;
                if (roll < 4) p = rng();
                if (roll == 4) p &= 0xFF000000u;
                e->pixelRow(buffer, y)[x] = p;
            }
        }
    }

    void SetPixel(int x, int y, uint32_t p) { e->pixelRow(e->canvas, y)[x] = p; }
    uint32_t PixelAt(int x, int y) const { return e->pixelRow(e->canvas, y)[x]; }

    void Apply(int32_t id, const Words& words, bool tileable = false) {
        record = effecttest::RecordOf(id, words);
        // RunEffect applies one record straight to the canvas.
        vyx::RunEffect(*e, record, tileable);
    }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(Height, ExtrudeMatchesColumnsDrawnInTurn) {
    const Words cases[] = {
        {},
        {{3, 1}},
        {{3, 3}},
        {{3, 40}},
        {{3, 0}},
        {{3, INT_MIN}},
        {{3, 2}, {4, 1}, {5, 0}},
        {{3, 999}},
    };
    for (auto [width, height] : {std::pair{23, 17}, {5, 300}, {1, 1}, {40, 2}}) {
        for (const Words& words : cases) {
            SCOPED_TRACE(testing::Message() << "case " << (&words - cases) << " size " << width << "x" << height);
            Use(width, height);
            const vyx::Record r = effecttest::RecordOf(22, words);
            const std::vector<uint8_t> expected = ReferenceExtrude(*e, r);
            Apply(22, words);
            ASSERT_EQ(Image(*e, e->canvas), expected);
            EXPECT_EQ(record, r);  // the divisor is used as at least 1, not rewritten
        }
    }
}

TEST_F(Height, ExtrudedWhitePixelRisesFortySevenRowsFromBlack) {
    Use(8, 64);
    std::memset(e->canvas, 0, e->imageBytes);
    SetPixel(3, 60, 0xFFFFFF);
    Apply(22, {});
    // 765 / 16 = 47 rows in steps of 255 * 65536 / 47 = 355567.
    std::set<effecttest::Pixel> expected;
    for (int i = 0; i < 47; ++i) {
        const uint32_t v = static_cast<uint32_t>(i) * 355567 >> 16;
        EXPECT_EQ(PixelAt(3, 60 - i), v * 0x010101) << i;
        // The base pixel, i = 0, has shade 0 and so does not count as lit.
        if (v) expected.insert({3, 60 - i});
    }
    // At i = 46, 46 * 355567 >> 16 = 249, which is 0xF9.
    EXPECT_EQ(PixelAt(3, 60 - 46), 0xF9F9F9u);
    EXPECT_EQ(effecttest::Lit(*e, e->canvas), expected);
}

TEST_F(Height, TopRowColumnsRiseFromBelowTheBottomEdge) {
    Use(4, 60);
    std::memset(e->canvas, 0, e->imageBytes);
    SetPixel(1, 0, 0xFFFFFFFFu);
    Apply(22, {});
    // Row 0 comes round again as row 60, just below the image: that column
    // reaches up to row 14. Row 0 keeps the black base of its own column.
    for (int y = 0; y < 60; ++y) {
        const uint32_t shade = y >= 14 ? (60 - y) * 355567u >> 16 : 0;
        // Row 0 is the column's own black base, so it keeps its 0xFF top byte.
        EXPECT_EQ(PixelAt(1, y), (y == 0 ? 0xFF000000u : 0) | shade * 0x010101) << y;
    }
    // At y = 59, 1 * 355567 >> 16 = 5.
    EXPECT_EQ(PixelAt(1, 59), 0x050505u);
}

TEST_F(Height, ExtrudeOfBlackStaysBlackAndKeepsTheFourthByte) {
    Use(9, 9);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) SetPixel(x, y, static_cast<uint32_t>(x * 9 + y) << 24);
    }
    const std::vector<uint8_t> before = Image(*e, e->canvas);
    Apply(22, {{3, 1}});
    // Every height is 0, so only the colour bytes are rewritten, with zeros; the varied top bytes
    // survive unchanged.
    EXPECT_EQ(Image(*e, e->canvas), before);
}

TEST_F(Height, ReliefMatchesTheFlatMapReading) {
    struct Case {
        Words words;
        bool tileable;
    };
    const Case cases[] = {
        {{}, false},
        {{}, true},
        {{{7, 0}}, false},
        {{{7, 2}, {4, 200}, {5, 30}}, true},
        {{{7, 5}, {3, 1}, {4, -45}}, false},
        {{{7, 5}, {3, 3}}, true},   // rows copied from rows still being copied
        {{{5, -90}}, false},        // light from below: flat areas wrap negative bytes
        {{{6, 1}, {8, 0}, {3, 0}}, false},
        {{{6, 1}, {8, 0}, {7, 40}}, true},
    };
    for (auto [width, height] : {std::pair{31, 19}, {1, 1}, {2, 3}, {64, 4}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << " size " << width << "x" << height);
            Use(width, height);
            const vyx::Record r = effecttest::RecordOf(23, c.words);
            // A spread past the limit is left out here, because the reference map would outgrow
            // the scratch buffer that the engine's map lives in.
            if (r[7] > SpreadLimit(*e)) continue;
            const std::vector<uint8_t> expected = ReferenceRelief(*e, r, c.tileable);
            Apply(23, c.words, c.tileable);
            ASSERT_EQ(Image(*e, e->canvas), expected);
            EXPECT_EQ(record, r);
        }
    }
}

TEST_F(Height, ReliefScalesAUniformImageByTheElevation) {
    Use(12, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) SetPixel(x, y, 0x12C86432);
    }
    Apply(23, {});  // elevation 100 degrees: Lz = 252
    for (int y = 0; y < 10; ++y) {
        // Each colour byte is scaled by 252 / 256: 0x32 becomes 49, 0x64 becomes 98 and 0xC8
        // becomes 196, while the 0x12 top byte stays.
        for (int x = 0; x < 12; ++x) ASSERT_EQ(PixelAt(x, y), 0x12C46231u);
    }
}

// With spread 1 a tileable relief only looks across the edges to the
// opposite side, so shading commutes with rolling the image.
TEST_F(Height, TileableReliefTiles) {
    constexpr int kW = 24, kH = 16, kDx = 7, kDy = 5;
    Use(kW, kH);
    const std::vector<uint8_t> original = Image(*e, e->canvas);
    Apply(23, {}, true);
    const std::vector<uint8_t> shaded = Image(*e, e->canvas);
    for (int y = 0; y < kH; ++y) {
        // The picture is rolled by (7, 5), and the second shading must equal the first shading
        // rolled the same way.
        for (int x = 0; x < kW; ++x) SetPixel(x, y, Get(original, kW, (x + kDx) % kW, (y + kDy) % kH));
    }
    Apply(23, {}, true);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) ASSERT_EQ(PixelAt(x, y), Get(shaded, kW, (x + kDx) % kW, (y + kDy) % kH));
    }
}

TEST_F(Height, MissingLayersSkipTheEffect) {
    Use(10, 10);
    const std::vector<uint8_t> before = Image(*e, e->canvas);
    for (int32_t layer : {1, -1, INT_MAX}) {
        // With layer indices 1, -1 and INT_MAX naming no usable layer here, both effects must
        // leave the canvas unchanged.
        Apply(22, {{4, 1}, {5, layer}});
        EXPECT_EQ(Image(*e, e->canvas), before);
        Apply(23, {{6, 1}, {8, layer}});
        EXPECT_EQ(Image(*e, e->canvas), before);
    }
    Apply(22, {{4, 0}, {5, INT_MAX}});  // the layer is not the source: runs
    EXPECT_NE(Image(*e, e->canvas), before);
}

// A spread past the largest that fits draws as the largest does.
TEST_F(Height, SpreadPastItsLimitActsAsTheLimit) {
    for (auto [width, height] : {std::pair{1, 1}, {3, 2}, {2, 7}}) {
        for (bool tileable : {false, true}) {
            Use(width, height);
            const int32_t limit = SpreadLimit(*e);
            // The first pass at the limit is the expected image; a fresh picture then gets limit +
            // 1.
            const std::vector<uint8_t> atLimit = (Apply(23, {{7, limit}}, tileable), Image(*e, e->canvas));
            Use(width, height);
            Apply(23, {{7, limit + 1}}, tileable);
            EXPECT_EQ(Image(*e, e->canvas), atLimit);
        }
    }
}

}  // namespace
