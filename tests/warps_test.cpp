// Displacement warps 13, 14 and 16: whole images against a plain per-pixel
// reading of the warps, exact shifts and clamped words.
#include <climits>
#include <cmath>

#include "effect_test_support.h"

namespace {

using effecttest::FillRandom;
using effecttest::Image;
using effecttest::PixelAt;
using Words = std::vector<std::pair<int, int32_t>>;

constexpr double kPi = 3.141592653589793;

// Bilinear sampling step by step, with negative neighbours wrapped in edge
// mode 1 and clamped otherwise.
uint32_t ReferenceSample(const vyx::Engine& e, const std::vector<uint8_t>& copy, float x, float y, bool wrap) {
    // The integer parts come from floor and the fractions are kept as eighths of 256. For example,
    // x = -0.25 gives ix = -1 and fx = 192, so the right neighbour gets weight 192 and the left
    // gets 64.
    const int ix = static_cast<int>(std::floor(static_cast<double>(x)));
    const int iy = static_cast<int>(std::floor(static_cast<double>(y)));
    const int fx = static_cast<int>((static_cast<double>(x) - ix) * 256);
    const int fy = static_cast<int>((static_cast<double>(y) - iy) * 256);
    // Wrapping steps by whole sizes until the coordinate is in range, so any distance is handled.
    // Otherwise the coordinate is clamped, so a clamped neighbour past the edge repeats the last
    // row or column.
    auto adjust = [&](int c, int size) {
        if (wrap) {
            while (c >= size) c -= size;
            while (c < 0) c += size;
        } else {
            c = std::clamp(c, 0, size - 1);
        }
        return c;
    };
    // Both neighbours are adjusted separately. At the right edge with clamping, x1 equals x0, and
    // on a 1-pixel-wide image all four samples can be the same pixel.
    const int x0 = adjust(ix, e.width), x1 = adjust(ix + 1, e.width);
    const int y0 = adjust(iy, e.height), y1 = adjust(iy + 1, e.height);
    const uint32_t p00 = PixelAt(e, copy, x0, y0), p10 = PixelAt(e, copy, x1, y0);
    const uint32_t p01 = PixelAt(e, copy, x0, y1), p11 = PixelAt(e, copy, x1, y1);
    uint32_t result = 0;
    // Only the three low bytes are interpolated. The fourth byte stays zero here, and
    // ReferenceWarp puts back the top byte of the unwarped pixel.
    for (int shift = 0; shift < 24; shift += 8) {
        auto c = [&](uint32_t p) { return static_cast<int>((p >> shift) & 0xFF); };
        // The divisions truncate in this order: the row blend times (256 - fy) divided by 256,
        // then the sum divided by 256. For four corners of 255 with fy = 128, each half is 32640
        // and the result is 65280 / 256 = 255.
        const int top = (c(p00) * (256 - fx) + c(p10) * fx) * (256 - fy) / 256;
        const int bottom = (c(p01) * (256 - fx) + c(p11) * fx) * fy / 256;
        result |= static_cast<uint32_t>((top + bottom) / 256) << shift;
    }
    return result;
}

// Positions are narrowed to float before sampling, so the floor and the fraction start from float
// values.
struct SourcePosition {
    float x, y;
};

// The source position of output pixel (x, y), formula by formula.
SourcePosition ReferencePosition(const vyx::Engine& e, const vyx::Record& w, int x, int y) {
    const int width = e.width, height = e.height;
    // Word 1 holds the effect id. Only 13 and 14 have their own case; any other id takes the
    // ripple formula of 16.
    switch (w[1]) {
        case 13: {
            // The sine's period is height / w[6] rows, shifted by w[8] rows. With w[6] = 0 the
            // divisor is infinite and the angle is 0, so sx = x + w[3]. Likewise w[5] = 0 gives sy
            // = y + 2 * w[4]: amplitudes 5 and 3 shift by (5, 6).
            const double sx = (x + w[3]) + w[3] * std::sin((y + w[8]) * kPi / (height / (2.0 * w[6])));
            const double sy = (y + w[4]) + w[4] * std::cos((x + w[7]) * kPi / (width / (2.0 * w[5])));
            return {static_cast<float>(sx), static_cast<float>(sy)};
        }
        case 14: {
            // The grey value of the map pixel in layer w[8] is the sum of the three table entries
            // for its blue, green and red bytes. A word of 129 would divide by zero, so the angle
            // is 0 instead. With both words at 129, the shift is (w[3], 2 * w[4]).
            const uint32_t m = e.pixelRow(e.layers[w[8]], y)[x];
            const int g = e.tables.greyBlue[m & 0xFF] + e.tables.greyGreen[(m >> 8) & 0xFF] +
                          e.tables.greyRed[(m >> 16) & 0xFF];
            const double ax = w[5] == 129 ? 0.0 : g * kPi / (129 - w[5]);
            const double ay = w[6] == 129 ? 0.0 : g * kPi / (129 - w[6]);
            return {static_cast<float>(std::sin(ax) * w[3] + (x + w[3])),
                    static_cast<float>(std::cos(ay) * w[4] + (y + w[4]))};
        }
        default: {
            // r is the distance from the pixel at (width / 2, height / 2). The angle is r times
            // w[4] / 256, plus w[6] times the float degree-to-radian factor, both widened from
            // float. o truncates toward zero: w[3] = 255 gives 15, and -40 gives -2.
            const int dx = x - width / 2, dy = y - height / 2;
            const double r = std::sqrt(static_cast<double>(dy * dy + dx * dx));
            const double angle = r * (w[4] * static_cast<double>(0.00390625f)) + w[6] * static_cast<double>(0.017453292f);
            const double d = std::sin(angle) * w[3] * 0.03125;
            const int o = w[3] / 16;
            return {static_cast<float>((o + x) + d), static_cast<float>((o + y) + d)};
        }
    }
}

// Each warp keeps its edge mode in a different word; a value of 1 wraps.
int EdgeWord(int32_t id) { return id == 13 ? 9 : id == 14 ? 7 : 5; }

// The warped image of `copy` with the record's (clamped) words.
std::vector<uint8_t> ReferenceWarp(const vyx::Engine& e, const std::vector<uint8_t>& copy, const vyx::Record& w) {
    // Every pixel is read from copy and never from out, so pixels already written never feed later
    // ones. The top byte comes from the unwarped pixel at the same place.
    std::vector<uint8_t> out = copy;
    const bool wrap = w[EdgeWord(w[1])] == 1;
    for (int y = 0; y < e.height; ++y) {
        for (int x = 0; x < e.width; ++x) {
            const SourcePosition s = ReferencePosition(e, w, x, y);
            const uint32_t p = (PixelAt(e, copy, x, y) & 0xFF000000u) | ReferenceSample(e, copy, s.x, s.y, wrap);
            std::memcpy(out.data() + (static_cast<size_t>(y) * e.width + x) * 4, &p, 4);
        }
    }
    return out;
}

class Warps : public ::testing::Test {
protected:
    // A fresh picture, in a new engine only when the size changes.
    void Use(int width, int height) {
        // The canvas and layer 0 are refilled with fixed arguments 7 and 8 on every call, so for a
        // given size each case starts from the same picture.
        if (!e || e->width != width || e->height != height) e = effecttest::MakeEngine(width, height);
        FillRandom(*e, e->canvas, 7);
        FillRandom(*e, e->layers[0], 8);
    }

    // Runs one record over the canvas as it stands.
    void Apply(int32_t id, const Words& words) {
        // The record is kept so tests can read the words the effect writes back into it.
        record = effecttest::RecordOf(id, words);
        vyx::RunEffect(*e, record, false);
    }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(Warps, MatchThePlainReadingPixelForPixel) {
    struct Case {
        int32_t id;
        Words words;
    };
    const Case cases[] = {
        {13, {}},
        {13, {{3, 7}, {4, 3}, {5, 3}, {6, -1}, {7, 5}, {8, 2}}},
        {13, {{3, -1}, {4, -1}, {5, 1}, {6, 5}}},  // amplitudes at their limits
        {13, {{3, 20}, {4, 40}, {5, 0}, {6, 0}}},
        {14, {}},
        {14, {{3, 5}, {4, 9}, {5, 100}, {6, -300}}},
        {14, {{3, -1}, {4, -1}, {5, 129}, {6, 128}}},
        {16, {}},
        {16, {{3, 40}, {4, 7}, {6, 33}}},
        {16, {{3, 15}, {4, 100}, {6, -90}}},  // small amplitude: negative positions
        {16, {{3, -200}, {4, 20}, {6, 10}}},
        {16, {{3, 3000}, {4, 3}, {6, 400}}},
    };
    // Sizes of one pixel across make every neighbour wrap or clamp onto the same column or row.
    const std::pair<int, int> sizes[] = {{37, 23}, {64, 64}, {1, 5}, {6, 1}, {1, 1}};
    for (auto [width, height] : sizes) {
        for (const Case& c : cases) {
            // Edge modes 0 and 2 both compare with the clamped reading, because ReferenceWarp
            // wraps only on 1.
            for (int32_t edge : {1, 0, 2}) {
                SCOPED_TRACE(testing::Message() << "id " << c.id << " case " << (&c - cases) << " size " << width << "x"
                                                << height << " edge " << edge);
                Use(width, height);
                const std::vector<uint8_t> before = Image(*e, e->canvas);
                Words words = c.words;
                words.push_back({EdgeWord(c.id), edge});
                Apply(c.id, words);
                // The reference is built from the record after the run, so it uses the words as
                // clamped by the effect.
                ASSERT_EQ(Image(*e, e->canvas), ReferenceWarp(*e, before, record));
                ASSERT_EQ(Image(*e, e->scratchA), before);
            }
        }
    }
}

// Positions that are whole numbers copy pixels: each case shifts the image by
// a constant (dx, dy), wrapping around the edges or repeating the last pixels.
TEST_F(Warps, WholeNumberShiftsWrapOrRepeatTheEdges) {
    constexpr int kW = 19, kH = 13;
    struct Case {
        int32_t id;
        Words words;
        int dx, dy;
    };
    const Case cases[] = {
        {13, {{3, 0}, {4, 0}}, 0, 0},                    // zero amplitude: unchanged
        {13, {{3, 5}, {4, 3}, {5, 0}, {6, 0}}, 5, 6},    // no waves: x + ax, y + 2 ay
        {14, {{3, 0}, {4, 0}}, 0, 0},
        {14, {{3, 4}, {4, 2}, {5, 129}, {6, 129}}, 4, 4},  // divisor 0: angle 0
        {16, {{3, 0}}, 0, 0},
        {16, {{3, 255}, {4, 0}}, 15, 15},                // no rings: the whole image moves by a / 16
        {16, {{3, -40}, {4, 0}}, -2, -2},                // negative positions
    };
    for (const Case& c : cases) {
        for (bool wrap : {true, false}) {
            SCOPED_TRACE(testing::Message() << "id " << c.id << " case " << (&c - cases) << " wrap " << wrap);
            Use(kW, kH);
            const std::vector<uint8_t> before = Image(*e, e->canvas);
            Words words = c.words;
            words.push_back({EdgeWord(c.id), wrap ? 1 : 0});
            Apply(c.id, words);
            const std::vector<uint8_t> after = Image(*e, e->canvas);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    auto move = [&](int v, int d, int size) {
                        // Taking the modulo twice keeps negative sums in range: v = 0, d = -2 and
                        // size 19 give (-2 + 19) % 19 = 17.
                        return wrap ? ((v + d) % size + size) % size : std::clamp(v + d, 0, size - 1);
                    };
                    const uint32_t from = PixelAt(*e, before, move(x, c.dx, kW), move(y, c.dy, kH));
                    const uint32_t expected = (PixelAt(*e, before, x, y) & 0xFF000000u) | (from & 0xFFFFFFu);
                    ASSERT_EQ(PixelAt(*e, after, x, y), expected) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(Warps, RippleCentreTakesItsColourFifteenPixelsDownRight) {
    Use(64, 48);
    const std::vector<uint8_t> before = Image(*e, e->canvas);
    Apply(16, {});
    // (32, 24) is the centre, so r is 0 there and the angle comes from w[6] alone.
    EXPECT_EQ(PixelAt(*e, Image(*e, e->canvas), 32, 24) & 0xFFFFFF, PixelAt(*e, before, 47, 39) & 0xFFFFFF);
}

TEST_F(Warps, BrightnessWarpOnAUniformMapShiftsByOneOffset) {
    Use(40, 30);
    const std::vector<uint8_t> before = Image(*e, e->canvas);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) e->pixelRow(e->layers[0], y)[x] = 0x808080;
    }
    Apply(14, {{3, 10}, {4, 10}});
    // Grey 15 + 80 + 31 at divisor 129 - 16: every pixel samples the same offset from itself.
    const double angle = 126 * kPi / 113;
    const double sx = std::sin(angle) * 10, sy = std::cos(angle) * 10;
    const std::vector<uint8_t> out = Image(*e, e->canvas);
    for (auto [x, y] : {std::pair{3, 4}, {20, 7}, {12, 25}}) {
        const uint32_t expected = ReferenceSample(*e, before, static_cast<float>(sx + (x + 10)), static_cast<float>(sy + (y + 10)), true);
        EXPECT_EQ(PixelAt(*e, out, x, y) & 0xFFFFFF, expected);
    }
}

// For 13, amplitudes outside their range become the width (40) or the height (30), and phases
// become the last column (39) or row (29).
TEST_F(Warps, AmplitudesAndPhasesAreClampedAndWrittenBack) {
    Use(40, 30);
    Apply(13, {{3, -5}, {4, 31}, {7, -1}, {8, 30}});
    EXPECT_EQ(record[3], 40);
    EXPECT_EQ(record[4], 30);
    EXPECT_EQ(record[7], 39);
    EXPECT_EQ(record[8], 29);
    // For 14, amplitudes are limited to half the width (20) and half the height (15).
    Apply(14, {{3, 21}, {4, INT_MIN}});
    EXPECT_EQ(record[3], 20);
    EXPECT_EQ(record[4], 15);
    Apply(16, {{3, -7}, {4, INT_MIN}, {6, INT_MAX}});
    // For 16, no word is written back, whatever its value.
    EXPECT_EQ(record, effecttest::RecordOf(16, {{3, -7}, {4, INT_MIN}, {6, INT_MAX}}));
}

TEST_F(Warps, BrightnessWarpWithoutItsLayerChangesNothing) {
    Use(20, 10);
    const std::vector<uint8_t> before = Image(*e, e->canvas);
    // A map layer index of 1, a negative one or a very large one leaves the canvas unchanged, and
    // word 3 stays as given.
    for (int32_t layer : {1, -1, 256, INT_MAX}) {
        Apply(14, {{3, -1}, {8, layer}});
        EXPECT_EQ(Image(*e, e->canvas), before);
        EXPECT_EQ(record[3], -1);
    }
}

}  // namespace
