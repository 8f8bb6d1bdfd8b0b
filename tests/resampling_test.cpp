// Zoom (50), rotate (51) and shear (54) and their samplers: identities, known
// moves of pixels, black margins, wrapping and clamps.
#include <climits>
#include <cmath>

#include "effect_test_support.h"
#include "effects/sampling.h"

namespace {

using effecttest::FillRandom;
using effecttest::PixelAt;
using effecttest::RecordOf;

// A picture whose every pixel differs, fourth byte included.
uint32_t CanvasAt(const vyx::Engine& e, int x, int y) { return e.pixelRow(e.canvas, y)[x]; }

uint32_t Colour(uint32_t p) { return p & 0xFFFFFFu; }

// Per channel (a (256 - f) + b f) / 256, truncated: a blend along a row.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t r = 0;
    for (int s = 0; s < 24; s += 8) r |= ((((a >> s) & 255) * (256 - f) + ((b >> s) & 255) * f) / 256) << s;
    return r;
}

uint32_t Halfway(uint32_t a, uint32_t b) { return Mix(a, b, 128); }

class Resampling : public ::testing::Test {
protected:
    // A fresh picture on a canvas of this size; the engine is kept while the size is.
    void Start(int width, int height) {
        if (!e || e->width != width || e->height != height) e = effecttest::MakeEngine(width, height);
        FillRandom(*e, e->canvas, 7);
        before = effecttest::Image(*e, e->canvas);
    }

    // Runs a record over the picture now on the canvas.
    void Apply(int32_t id, std::vector<std::pair<int, int32_t>> words, bool tileable) {
        record = RecordOf(id, std::move(words));
        vyx::RunEffect(*e, record, tileable);
    }

    uint32_t Before(int x, int y) const { return PixelAt(*e, before, x, y); }

    std::unique_ptr<vyx::Engine> e;
    std::vector<uint8_t> before;
    vyx::Record record;
};

TEST_F(Resampling, SamplersBlendWrapAndBlackenAtTheEdges) {
    Start(16, 8);
    std::memcpy(e->scratchA, e->canvas, e->imageBytes);
    const vyx::SourceImage source(*e);
    uint32_t out = 0xAB000000u;
    // (-0.5, 0): column -1 is the last column; fraction 128.
    vyx::BilinearTiled(source, -0.5f, 0.0f, &out);
    EXPECT_EQ(out, 0xAB000000u | Halfway(Before(15, 0), Before(0, 0)));
    // Whole positions return the pixel; the black neighbour has weight 0.
    vyx::BilinearOrBlack(source, 15.0f, 7.0f, &out);
    EXPECT_EQ(out, 0xAB000000u | Colour(Before(15, 7)));
    vyx::BilinearOrBlack(source, 15.5f, 0.0f, &out);
    EXPECT_EQ(out, 0xAB000000u | Halfway(Before(15, 0), 0));
    vyx::BilinearOrBlack(source, 3.0f, -0.5f, &out);
    EXPECT_EQ(out, 0xAB000000u | Halfway(0, Before(3, 0)));
    // The fraction is taken in double precision: 1 - (2^-8 + 2^-30) is 254.99 / 256
    // (in single precision it would round to 255 / 256).
    vyx::BilinearTiled(source, -(0x1p-8f + 0x1p-30f), 0.0f, &out);
    EXPECT_EQ(out, 0xAB000000u | Mix(Before(15, 0), Before(0, 0), 254));
    // Far outside: black, or the tiled image one period on.
    vyx::BilinearOrBlack(source, 3e9f, 2.0f, &out);
    EXPECT_EQ(out, 0xAB000000u);
    vyx::BilinearTiled(source, 16.0f * 3 + 2, -8.0f * 5 + 1, &out);
    EXPECT_EQ(out, 0xAB000000u | Colour(Before(2, 1)));
    vyx::BilinearTiled(source, -16.0f * 100000 + 5, 4.0f, &out);
    EXPECT_EQ(out, 0xAB000000u | Colour(Before(5, 4)));
    vyx::BilinearTiled(source, -3.0f * (1 << 30), 4.0f, &out);
    EXPECT_EQ(out, 0xAB000000u | Colour(Before(0, 4)));
}

TEST_F(Resampling, NeutralWordsLeaveTheCanvasUnchanged) {
    struct Case {
        int32_t id;
        std::vector<std::pair<int, int32_t>> words;
    };
    const Case cases[] = {
        {50, {}},                  // zoom 100 %, nearest
        {50, {{7, 1}}},            // zoom 100 %, bilinear
        {50, {{3, 0}}},            // zoom 0 has no picture: nothing changes
        {50, {{3, 0}, {7, 1}}},
        {51, {}},                  // rotate 0 at 100 %
        {51, {{3, 360}}},
        {54, {}},                  // shear 0
    };
    for (bool tileable : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "id " << c.id << " case " << (&c - cases) << " tileable " << tileable);
            Start(37, 23);
            Apply(c.id, c.words, tileable);
            EXPECT_EQ(effecttest::Image(*e, e->canvas), before);
        }
    }
}

TEST_F(Resampling, RotateTurnsASquareImageClockwise) {
    for (int32_t angle : {90, 180, -90, 270}) {
        SCOPED_TRACE(angle);
        Start(31, 31);
        Apply(51, {{3, angle}}, false);
        const int last = 30;
        for (int y = 0; y <= last; ++y) {
            for (int x = 0; x <= last; ++x) {
                // Turning by 90 clockwise, the source's top row becomes the right-hand column.
                const int sx = angle == 180 ? last - x : angle == 90 ? y : last - y;
                const int sy = angle == 180 ? last - y : angle == 90 ? last - x : x;
                ASSERT_EQ(CanvasAt(*e, x, y), (Before(x, y) & 0xFF000000u) | Colour(Before(sx, sy))) << x << "," << y;
            }
        }
    }
}

TEST_F(Resampling, RotateWithZoomZeroShowsTheCentreEverywhere) {
    Start(9, 7);
    Apply(51, {{3, 33}, {4, 0}}, false);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) EXPECT_EQ(Colour(CanvasAt(*e, x, y)), Colour(Before(4, 3)));
    }
}

TEST_F(Resampling, NearestZoomScalesAboutTheCentreWithBlackMargins) {
    struct Case {
        int32_t percent, shiftX, shiftY;
        // Source pixel of output (x, y), or -1 for black.
        int (*source)(int);
    };
    const Case cases[] = {
        {200, 0, 0, [](int x) { return 25 + x / 2; }},
        {50, 0, 0, [](int x) { return x >= 25 && x < 75 ? 2 * (x - 25) : -1; }},
        {100, 10, 0, [](int x) { return x; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        Start(100, 100);
        Apply(50, {{3, c.percent}, {4, c.shiftX}, {5, c.shiftY}}, false);
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                const int sx = c.shiftX ? (x >= c.shiftX ? x - c.shiftX : -1) : c.source(x);
                const int sy = c.source(y);
                // The whole word is copied, or all four bytes are 0.
                ASSERT_EQ(CanvasAt(*e, x, y), sx < 0 || sy < 0 ? 0u : Before(sx, sy)) << x << "," << y;
            }
        }
    }
}

TEST_F(Resampling, BilinearZoomBlendsBetweenSourcePixels) {
    Start(100, 100);
    Apply(50, {{3, 200}, {7, 1}}, false);
    // Positions 25 + x / 2: even columns hit pixels, odd ones fall halfway.
    for (int y = 0; y < 100; y += 2) {
        for (int x = 0; x < 98; ++x) {
            const uint32_t left = Before(25 + x / 2, 25 + y / 2);
            const uint32_t expected = x % 2 ? Halfway(left, Before(26 + x / 2, 25 + y / 2)) : Colour(left);
            ASSERT_EQ(CanvasAt(*e, x, y), (Before(x, y) & 0xFF000000u) | expected) << x << "," << y;
        }
    }
}

TEST_F(Resampling, ZoomShiftsAreClampedAndWrittenBack) {
    Start(20, 10);
    Apply(50, {{4, 9999}, {5, INT_MIN}}, false);
    EXPECT_EQ(record[4], 19);
    EXPECT_EQ(record[5], -9);
    // Moved 19 right and 9 up: one source pixel remains, in the top right corner.
    EXPECT_EQ(CanvasAt(*e, 19, 0), Before(0, 9));
    EXPECT_EQ(CanvasAt(*e, 18, 0), 0u);
    EXPECT_EQ(CanvasAt(*e, 19, 1), 0u);
}

TEST_F(Resampling, ShearSlantsRowsAndColumns) {
    struct Case {
        int width, height;
        int32_t horizontal, vertical;
    };
    // Slope 1: row y moves right by y pixels; column x moves down by x.
    for (const Case& c : {Case{24, 24, 24, 0}, Case{40, 20, 0, 20}}) {
        for (bool tileable : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.horizontal << " " << c.vertical << " tileable " << tileable);
            Start(c.width, c.height);
            Apply(54, {{3, c.horizontal}, {4, c.vertical}}, tileable);
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    int sx = x, sy = y;
                    (c.horizontal ? sx : sy) -= c.horizontal ? y : x;
                    const bool inside = sx >= 0 && sy >= 0;
                    sx = (sx + c.width) % c.width;
                    sy = (sy + 2 * c.height) % c.height;
                    // Tiled: wraps, fourth byte kept. Untiled: black outside, fourth byte 0.
                    const uint32_t expected = tileable ? (Before(x, y) & 0xFF000000u) | Colour(Before(sx, sy))
                                                       : inside ? Colour(Before(sx, sy)) : 0u;
                    ASSERT_EQ(CanvasAt(*e, x, y), expected) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(Resampling, ShearWordsAreClampedToTwiceTheSide) {
    Start(20, 10);
    Apply(54, {{3, INT_MAX}, {4, INT_MIN}}, true);
    EXPECT_EQ(record[3], 40);
    EXPECT_EQ(record[4], -20);
}

// The sampler and the rotation read literally, one pixel at a time.
uint32_t LiteralOrBlack(const vyx::Engine& e, const std::vector<uint8_t>& source, float u, float v) {
    const int ix = static_cast<int>(std::floor(static_cast<double>(u)));
    const int iy = static_cast<int>(std::floor(static_cast<double>(v)));
    const int fx = static_cast<int>((u - ix) * 256);
    const int fy = static_cast<int>((v - iy) * 256);
    const auto channel = [&](int x, int y, int c) -> int {
        return x < 0 || x >= e.width || y < 0 || y >= e.height ? 0 : (PixelAt(e, source, x, y) >> c) & 255;
    };
    uint32_t result = 0;
    for (int c = 0; c < 24; c += 8) {
        const int top = (channel(ix, iy, c) * (256 - fx) + channel(ix + 1, iy, c) * fx) * (256 - fy) / 256;
        const int bottom = (channel(ix, iy + 1, c) * (256 - fx) + channel(ix + 1, iy + 1, c) * fx) * fy / 256;
        result |= static_cast<uint32_t>((top + bottom) / 256) << c;
    }
    return result;
}

TEST_F(Resampling, RotateMatchesTheLiteralFormulaAtAnyAngleAndZoom) {
    struct Case {
        int32_t angle, percent;
        int width, height;
    };
    const Case cases[] = {
        {30, 100, 37, 26}, {-17, 37, 37, 26}, {123, 250, 37, 26}, {45, -80, 37, 26}, {1000, 1, 37, 26},
        {7, 333, 37, 26},
        // Factors 0.0001 and 0.0099 across 33000 columns: more bits than
        // double sums are known to hold, so positions are formed in extended
        // precision.
        {1, 10000, 33000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " degrees at " << c.percent << " %");
        Start(c.width, c.height);
        Apply(51, {{3, c.angle}, {4, c.percent}}, false);
        const double a = -c.angle * 0.017453292519943295;
        const double k = 100.0 / c.percent;
        const float sinK = static_cast<float>(std::trunc(std::sin(a) * k * 10000) * static_cast<double>(0.0001f));
        const float cosK = static_cast<float>(std::trunc(std::cos(a) * k * 10000) * static_cast<double>(0.0001f));
        const float cx = (c.width - 1) * 0.5f, cy = (c.height - 1) * 0.5f;
        for (int y = 0; y < e->height; ++y) {
            for (int x = 0; x < e->width; ++x) {
                const long double dx = x - static_cast<long double>(cx);
                const long double dy = y - static_cast<long double>(cy);
                const float u = static_cast<float>(dx * cosK - dy * sinK + cx);
                const float v = static_cast<float>(dy * cosK + dx * sinK + cy);
                ASSERT_EQ(CanvasAt(*e, x, y), (Before(x, y) & 0xFF000000u) | LiteralOrBlack(*e, before, u, v))
                    << x << "," << y;
            }
        }
    }
}

TEST_F(Resampling, BilinearZoomMatchesTheLiteralSamplerWithBlackMargins) {
    struct Case {
        int32_t percent, shiftX, shiftY;
    };
    // Zoomed out, margins on every side (and, shifted, on one side only);
    // zoomed far out, a few pixels of picture; zoomed in, none.
    const Case cases[] = {{50, 0, 0}, {37, 5, -3}, {50, 30, 20}, {3, 0, 0}, {250, -4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << " % shifted " << c.shiftX << ", " << c.shiftY);
        Start(37, 26);
        Apply(50, {{3, c.percent}, {4, c.shiftX}, {5, c.shiftY}, {7, 1}}, false);
        // Positions step by 100 / percent in single-precision running sums
        // from a start that centres the zoomed picture.
        const float ds = static_cast<float>(100.0 / c.percent);
        const auto start = [&](int32_t shift, int size) {
            const int zoomed = static_cast<int>(size * static_cast<double>(c.percent) * 0.01);
            return static_cast<float>(-static_cast<double>(shift) * ds - (size - zoomed) * static_cast<double>(ds) * 0.5);
        };
        float v = start(c.shiftY, e->height);
        for (int y = 0; y < e->height; ++y, v += ds) {
            float u = start(c.shiftX, e->width);
            for (int x = 0; x < e->width; ++x, u += ds) {
                ASSERT_EQ(CanvasAt(*e, x, y), (Before(x, y) & 0xFF000000u) | LiteralOrBlack(*e, before, u, v))
                    << x << "," << y;
            }
        }
    }
}

// Hostile words are clamped where the effects clamp them.
TEST_F(Resampling, HostileShiftsAreClamped) {
    Start(17, 5);
    Apply(50, {{4, INT_MIN}, {5, INT_MAX}}, false);
    EXPECT_EQ(record[4], -16);
    EXPECT_EQ(record[5], 4);
}

}  // namespace
