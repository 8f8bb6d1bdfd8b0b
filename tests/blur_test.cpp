// Blur filters 36, 46 and 57: the worked examples, and the fast row-wise
// passes against a plain per-pixel reading of each filter on random pictures
// of awkward sizes, wrapping and clamping.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <random>

#include "effect_test_support.h"

namespace {

using Picture = std::vector<uint32_t>;

// The effect ids of the three filters under test.
constexpr int kMedian = 36;
constexpr int kMotion = 46;
constexpr int kSoft = 57;

// Channel 0 is blue, 1 green, 2 red and 3 the fourth byte, which matches bytes 0 to 3 of a pixel
// stored little-endian.
int Channel(uint32_t pixel, int c) { return pixel >> (8 * c) & 255; }

// Keeps the fourth byte of `fourth` and replaces the low three bytes with blue, green and red.
// Every model keeps the source pixel's top byte this way.
uint32_t WithChannels(uint32_t fourth, const int (&bgr)[3]) {
    return (fourth & 0xFF000000u) | static_cast<uint32_t>(bgr[2] << 16 | bgr[1] << 8 | bgr[0]);
}

// Example: i = -1 over size 4 becomes 3 when wrapping and 0 when clamped; i = 4 becomes 0 when
// wrapping and 3 when clamped.
int Edge(int i, int size, bool wrap) {
    if (wrap) return ((i % size) + size) % size;
    return std::clamp(i, 0, size - 1);
}

class BlurFilters : public ::testing::Test {
protected:
    // Replaces the engine, so each size starts from a fresh canvas and fresh scratch buffers.
    void Make(int width, int height) { e = effecttest::MakeEngine(width, height); }

    // Copies imageBytes, so the picture must hold exactly width * height pixels.
    void Paint(const Picture& picture) { std::memcpy(e->canvas, picture.data(), e->imageBytes); }

    Picture RandomPicture(uint32_t seed) {
        std::mt19937 random(seed);
        Picture p(static_cast<size_t>(e->width) * e->height);
        for (uint32_t& px : p) px = random();
        return p;
    }

    Picture Read(const uint8_t* buffer) const {
        Picture p(static_cast<size_t>(e->width) * e->height);
        std::memcpy(p.data(), buffer, e->imageBytes);
        return p;
    }

    // Runs a record over the canvas as it stands.
    Picture Apply(int32_t id, std::vector<std::pair<int, int32_t>> words, bool tileable) {
        // The record is kept in the fixture so a test can read back the words the effect clamped,
        // such as record[3].
        record = effecttest::RecordOf(id, std::move(words));
        vyx::RunEffect(*e, record, tileable);
        return Read(e->canvas);
    }

    // One-channel picture from a row-major list of values (blue = green = red).
    Picture Grey(std::vector<int> values) const {
        Picture p;
        // Multiplying by 0x010101 puts v into all three colour bytes and leaves the fourth byte 0.
        for (int v : values) p.push_back(static_cast<uint32_t>(v * 0x010101));
        return p;
    }

    std::vector<int> Blue(const Picture& p) const {
        std::vector<int> values;
        for (uint32_t px : p) values.push_back(Channel(px, 0));
        return values;
    }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

// ---- Plain readings of the filters, one pixel at a time ----

Picture MedianModel(const Picture& p, int w, int h) {
    // The five samples are the pixel itself and its neighbours below, above, next and previous.
    // The one below falls back to the pixel itself on the last row, and the one above wraps to the
    // same column of the last row on the first row. Next and previous are memory neighbours, so at
    // a row's end they come from the adjacent row. Past the last pixel the next sample is 0, and
    // before the first pixel the previous sample is the pixel itself. Each channel takes the
    // middle of its five sorted values.
    const int n = w * h;
    Picture out(n);
    for (int i = 0; i < n; ++i) {
        const int x = i % w, y = i / w;
        const uint32_t five[5] = {p[i], y + 1 < h ? p[i + w] : p[i], y > 0 ? p[i - w] : p[(h - 1) * w + x],
                                  i + 1 < n ? p[i + 1] : 0u, i > 0 ? p[i - 1] : p[i]};
        int bgr[3];
        for (int c = 0; c < 3; ++c) {
            int v[5];
            for (int k = 0; k < 5; ++k) v[k] = Channel(five[k], c);
            std::sort(v, v + 5);
            bgr[c] = v[2];
        }
        out[i] = WithChannels(p[i], bgr);
    }
    return out;
}

Picture MotionModel(const Picture& p, int w, int h, int half, int degrees, bool wrap) {
    // The sine and cosine are computed in float and then widened, and each offset truncates toward
    // zero. So at 90 degrees the x step follows the sine and the cosine's tiny residue gives no y
    // offset.
    const double angle = degrees * 0.017453292519943295;
    const float s = static_cast<float>(std::sin(angle)), c = static_cast<float>(std::cos(angle));
    Picture out(p.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0};
            // Takes 2 * half samples at t = -half .. half - 1, and the average is an integer
            // division that truncates.
            for (int t = -half; t < half; ++t) {
                const int sx = Edge(x + static_cast<int>(t * static_cast<double>(s)), w, wrap);
                const int sy = Edge(y + static_cast<int>(t * static_cast<double>(c)), h, wrap);
                for (int ch = 0; ch < 3; ++ch) sum[ch] += Channel(p[sy * w + sx], ch);
            }
            int bgr[3];
            for (int ch = 0; ch < 3; ++ch) bgr[ch] = sum[ch] / (2 * half);
            out[y * w + x] = WithChannels(p[y * w + x], bgr);
        }
    }
    return out;
}

// One separable pass: each pixel is the weighted sum over the line positions
// i - (a + 1) .. i + a divided by the total weight.
Picture WindowPass(const Picture& p, int w, int h, const std::vector<int>& weights, bool alongRows, bool wrap) {
    // The weights hold 2u entries, read at offsets -u .. u - 1. With u = a + 1 that gives the
    // window i - (a + 1) .. i + a.
    const int u = static_cast<int>(weights.size()) / 2;
    int total = 0;
    for (int wt : weights) total += wt;
    Picture out(p.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0};
            for (int j = 0; j < 2 * u; ++j) {
                const int sx = alongRows ? Edge(x - u + j, w, wrap) : x;
                const int sy = alongRows ? y : Edge(y - u + j, h, wrap);
                for (int c = 0; c < 3; ++c) sum[c] += weights[j] * Channel(p[sy * w + sx], c);
            }
            int bgr[3];
            // Each pass truncates on its own, so running the column pass on the rounded row pass
            // reproduces the engine's rounding between the passes.
            for (int c = 0; c < 3; ++c) bgr[c] = sum[c] / total;
            out[y * w + x] = WithChannels(p[y * w + x], bgr);
        }
    }
    return out;
}

std::vector<int> GaussianWeights(int a, int b) {
    std::vector<int> weights;
    const int u = a + 1;
    for (int j = 0; j < 2 * u; ++j) {
        // Example: a = 1 gives u = 2 and t = -0.5, -0.25, 0, 0.25. The bell is sampled from -1/2
        // up to but not including +1/2, so the peak weight of 256 sits one place right of centre.
        // With strength b = 0 every weight is 256.
        const double t = static_cast<double>(j - u) / (2 * u);
        weights.push_back(static_cast<int>(256 * std::exp(-24.999999999999996 * (b * 0.01) * (t * t))));
    }
    return weights;
}

// ---- Median denoise ----

TEST_F(BlurFilters, MedianRemovesSpecksAndKeepsSquares) {
    // A lone 255 has four 0 samples around it, so its median is 0. The centre of the 3 x 3 square
    // sees five 255 samples.
    Make(7, 7);
    std::vector<int> speck(49, 0);
    speck[3 * 7 + 3] = 255;
    Paint(Grey(speck));
    EXPECT_EQ(Blue(Apply(kMedian, {}, false)), std::vector<int>(49, 0));

    std::vector<int> square(49, 0);
    for (int y = 2; y <= 4; ++y) {
        for (int x = 2; x <= 4; ++x) square[y * 7 + x] = 255;
    }
    Paint(Grey(square));
    EXPECT_EQ(Blue(Apply(kMedian, {}, false))[3 * 7 + 3], 255);
}

TEST_F(BlurFilters, MedianNeighboursAtTheEdgesOfMemory) {
    Make(4, 3);
    // (1, 0): itself 0, below 0, above from the last row 255, next 255, previous 200.
    // (0, 0): its own 200 stands in for the missing previous pixel.
    // (3, 2): the one below is itself, the next pixel is the zeroed slack.
    Paint(Grey({200, 0, 255, 0,  //
                0, 0, 0, 0,      //
                255, 255, 255, 90}));
    const std::vector<int> out = Blue(Apply(kMedian, {}, false));
    EXPECT_EQ(out[1], 200);
    EXPECT_EQ(out[0], 200);  // 200, 0, 255, 0 and 200 again
    EXPECT_EQ(out[11], 90);  // 90, 90, 0, 0, 255
    Paint(Grey({200, 0, 255, 0, 0, 0, 0, 0, 255, 255, 0, 255}));
    EXPECT_EQ(Blue(Apply(kMedian, {}, false))[11], 0);  // 255, 255 (below), 0, 0 (slack), 0
}

// ---- Motion blur ----

TEST_F(BlurFilters, MotionBlurAlongARowAveragesTenPixels) {
    Make(32, 10);
    std::vector<int> ramp;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 32; ++x) ramp.push_back(8 * x % 256);
    }
    Paint(Grey(ramp));
    // Word 3 is half the length and word 4 the angle. At 90 degrees the ten samples run along the
    // row from x - 5 to x + 4.
    const std::vector<int> out = Blue(Apply(kMotion, {{3, 5}, {4, 90}}, false));
    EXPECT_EQ(out[32 + 10], 76);  // 8 * (5 + ... + 14) / 10
    EXPECT_EQ(out[32 + 2], 16);   // columns -3 .. 6, the first four clamped to column 0
}

TEST_F(BlurFilters, MotionBlurLengthIsHeldToHalfTheSmallerSide) {
    Make(200, 100);
    // Overlong, negative and minimum values are all written back as 50, which is half of the
    // smaller side of 200 x 100.
    for (int32_t word : {1000, -1, INT_MIN}) {
        Apply(kMotion, {{3, word}}, false);
        EXPECT_EQ(record[3], 50) << word;
    }
}

TEST_F(BlurFilters, MotionBlurWithoutSamplesLeavesTheCanvas) {
    // A half of 0, or a side of 1 (where half the smaller side is 0), leaves no samples, so the
    // canvas is untouched and word 3 reads 0.
    for (auto [w, h, half] : {std::tuple{9, 9, 0}, std::tuple{1, 9, 5}, std::tuple{9, 1, 5}}) {
        Make(w, h);
        const Picture before = RandomPicture(7);
        Paint(before);
        EXPECT_EQ(Apply(kMotion, {{3, half}, {4, 30}}, true), before);
        EXPECT_EQ(record[3], 0);
    }
}

// ---- Soft blur ----

TEST_F(BlurFilters, BoxBlurWrapsItsWindowRoundTheRow) {
    Make(4, 1);
    Paint(Grey({0, 0, 0, 255}));
    // With radius 1 the box covers four pixels, i - 2 .. i + 1. Wrapped, every window holds the
    // 255, giving 255 / 4 = 63. Clamped, pixel 3 sees 0, 0, 255 and 255 (column 4 clamped to 3),
    // giving 510 / 4 = 127.
    EXPECT_EQ(Blue(Apply(kSoft, {{3, 1}, {5, 1}}, true)), (std::vector<int>{63, 63, 63, 63}));
    Paint(Grey({0, 0, 0, 255}));
    EXPECT_EQ(Blue(Apply(kSoft, {{3, 1}, {5, 1}}, false)), (std::vector<int>{0, 0, 63, 127}));
    // Radius 0: each pixel and its left neighbour.
    Paint(Grey({10, 20, 40, 80}));
    EXPECT_EQ(Blue(Apply(kSoft, {{3, 0}, {5, 1}}, false)), (std::vector<int>{10, 15, 30, 60}));
}

TEST_F(BlurFilters, GaussianWeightsOfTheWorkedExamples) {
    Make(9, 1);
    std::vector<int> impulse(9, 0);
    impulse[4] = 255;
    Paint(Grey(impulse));
    // 11, 117, 256, 117 over 501 at offsets -2 .. 1.
    EXPECT_EQ(Blue(Apply(kSoft, {{3, 1}, {4, 50}, {5, 0}}, false)), (std::vector<int>{0, 0, 0, 59, 130, 59, 5, 0, 0}));
    Paint(Grey(impulse));
    // 0, 15, 127, 256, 127, 15 over 540 at offsets -3 .. 2.
    EXPECT_EQ(Blue(Apply(kSoft, {{3, 2}, {4, 100}, {5, 0}}, false)), (std::vector<int>{0, 0, 7, 59, 120, 59, 7, 0, 0}));
}

TEST_F(BlurFilters, GaussianOfStrengthZeroIsTheBoxBlur) {
    Make(23, 17);
    const Picture picture = RandomPicture(3);
    for (bool wrap : {false, true}) {
        for (int a : {0, 1, 4, 30}) {
            Paint(picture);
            const Picture box = Apply(kSoft, {{3, a}, {5, 1}}, wrap);
            Paint(picture);
            // At strength 0 every bell weight is 256, so weighted sums divided by the total weight
            // match the plain box average. Word 5 is 2 here rather than 0.
            EXPECT_EQ(Apply(kSoft, {{3, a}, {4, 0}, {5, 2}}, wrap), box) << "a " << a << " wrap " << wrap;
        }
    }
}

TEST_F(BlurFilters, UniformPicturesStayUniform) {
    Make(11, 6);
    // Any median or average of equal values gives the same value, and the fourth byte is kept, so
    // a flat picture must come back unchanged.
    const Picture flat(66, 0x5A3C7F19);
    const std::vector<std::vector<std::pair<int, int32_t>>> soft = {
        {{3, 3}, {5, 1}}, {{3, 3}, {4, 50}, {5, 0}}, {{3, 40}, {5, 1}}};
    for (bool wrap : {false, true}) {
        Paint(flat);
        EXPECT_EQ(Apply(kMedian, {}, wrap), flat);
        Paint(flat);
        EXPECT_EQ(Apply(kMotion, {{3, 3}, {4, 37}}, wrap), flat);
        for (const auto& words : soft) {
            Paint(flat);
            EXPECT_EQ(Apply(kSoft, words, wrap), flat);
        }
    }
}

// ---- The fast passes against the plain readings ----

struct Size {
    int w, h;
};
// The sizes include a single pixel, single rows and columns, and very wide and very tall pictures.
constexpr Size kSizes[] = {{1, 1}, {1, 6}, {7, 1}, {2, 3}, {13, 9}, {40, 31}, {300, 5}, {5, 300}};

TEST_F(BlurFilters, MedianMatchesPlainReading) {
    for (Size s : kSizes) {
        Make(s.w, s.h);
        const Picture picture = RandomPicture(s.w * 100 + s.h);
        Paint(picture);
        EXPECT_EQ(Apply(kMedian, {}, false), MedianModel(picture, s.w, s.h)) << s.w << " x " << s.h;
        // After the median the scratch buffer still holds the unfiltered picture.
        EXPECT_EQ(Read(e->scratchA), picture);
    }
}

TEST_F(BlurFilters, MotionBlurMatchesPlainReading) {
    for (Size s : kSizes) {
        Make(s.w, s.h);
        const Picture picture = RandomPicture(s.w * 100 + s.h);
        const int half = std::min(s.w, s.h) / 2;
        for (int degrees : {0, 90, 33, 135, -200, 1000000}) {
            for (bool wrap : {false, true}) {
                Paint(picture);
                const Picture out = Apply(kMotion, {{3, 5}, {4, degrees}}, wrap);
                EXPECT_EQ(record[3], std::min(5, half));
                // A side of 1 leaves half at 0, and then the canvas is left as it was.
                if (half == 0) continue;
                EXPECT_EQ(out, MotionModel(picture, s.w, s.h, std::min(5, half), degrees, wrap))
                    << s.w << " x " << s.h << " angle " << degrees << " wrap " << wrap;
            }
        }
    }
}

TEST_F(BlurFilters, LongMotionBlurMatchesPlainReading) {
    Make(270, 262);  // 262 samples: more than 16-bit sums hold
    const Picture picture = RandomPicture(12);
    for (bool wrap : {false, true}) {
        Paint(picture);
        // Word 3 of 1000 is clamped to 131, giving 262 samples. 262 * 255 = 66810 does not fit in
        // 16 bits.
        EXPECT_EQ(Apply(kMotion, {{3, 1000}, {4, 30}}, wrap), MotionModel(picture, 270, 262, 131, 30, wrap));
    }
}

TEST_F(BlurFilters, SoftBlurMatchesPlainReading) {
    struct Words {
        int a, b, mode;
    };
    for (Size s : kSizes) {
        Make(s.w, s.h);
        const Picture picture = RandomPicture(s.w * 100 + s.h);
        // Box windows of 256 and 258 pixels: the widest with 16-bit sums and the narrowest without.
        for (Words wd : {Words{0, 0, 1}, Words{1, 0, 1}, Words{3, 0, 1}, Words{45, 0, 1}, Words{127, 0, 1},
                         Words{128, 0, 1}, Words{1, 50, 0}, Words{6, 100, 0}, Words{20, 7, 0}, Words{3, 100000, 0},
                         // Wide bells of few distinct weights, summed by levels.
                         Words{300, 0, 0}, Words{200, 3, 0}, Words{511, 40, 0}}) {
            for (bool wrap : {false, true}) {
                Paint(picture);
                const Picture out = Apply(kSoft, {{3, wd.a}, {4, wd.b}, {5, wd.mode}}, wrap);
                const std::vector<int> weights =
                    wd.mode == 1 ? std::vector<int>(2 * (wd.a + 1), 1) : GaussianWeights(wd.a, wd.b);
                // The row pass runs first, and its result is both what scratchA must hold and the
                // input of the column pass.
                const Picture rows = WindowPass(picture, s.w, s.h, weights, true, wrap);
                SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << " a " << wd.a << " b " << wd.b << " mode "
                                                << wd.mode << " wrap " << wrap);
                EXPECT_EQ(Read(e->scratchA), rows);  // the copy between the passes
                EXPECT_EQ(out, WindowPass(rows, s.w, s.h, weights, false, wrap));
            }
        }
    }
}

// ---- Hostile words ----

TEST_F(BlurFilters, HostileWordsStayInsideTheBuffers) {
    const int32_t extremes[] = {0, 1, -1, 2, INT_MIN, INT_MAX, 511, 512, 1 << 24, -(1 << 24)};
    for (Size s : {Size{1, 1}, Size{1, 5}, Size{6, 1}, Size{5, 3}}) {
        Make(s.w, s.h);
        const Picture picture = RandomPicture(11);
        for (int id : {kMedian, kMotion, kSoft}) {
            const int words = static_cast<int>(effecttest::RecordOf(id).size());
            for (int word = 3; word < words; ++word) {
                for (int32_t value : extremes) {
                    for (int32_t mode : {0, 1}) {
                        for (bool wrap : {false, true}) {
                            Paint(picture);
                            std::vector<std::pair<int, int32_t>> set = {{word, value}};
                            // For the soft blur both modes are tried unless word 5 is itself the
                            // word under test.
                            if (id == kSoft && word != 5) set.push_back({5, mode});
                            const Picture out = Apply(id, set, wrap);
                            for (size_t i = 0; i < out.size(); ++i) {
                                // Whatever the word values, no pixel's fourth byte may change.
                                // ASSERT stops at the first pixel that does.
                                ASSERT_EQ(out[i] >> 24, picture[i] >> 24) << id << " word " << word << " = " << value;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST_F(BlurFilters, HugeBoxRadiusAveragesWholeLines) {
    // A window that wraps round a line many times weighs every pixel alike
    // but for the remainder; clamped, it is all edge pixels.
    Make(3, 1);
    for (int32_t a : {1000000, (1 << 23) - 1, INT_MAX}) {
        Paint(Grey({30, 60, 90}));
        // The test expects the effect to cap the radius at 2^23 - 1, and the window length is 2 *
        // (radius + 1).
        const int32_t radius = std::min(a, (1 << 23) - 1);
        const int64_t length = 2 * (int64_t{radius} + 1);
        const std::vector<int> out = Blue(Apply(kSoft, {{3, a}, {5, 1}}, true));
        // Column 0's window starts at -(a + 1) and covers `length` columns.
        int64_t sum = 0;
        // The pixel in column k holds 30 * (k + 1). Each whole turn of the window adds 30 + 60 +
        // 90 = 180, and the leftover length % 3 positions start at column -(radius + 1) mod 3.
        for (int64_t i = 0; i < length % 3; ++i) sum += 30 * (((-(radius + 1) + i) % 3 + 3) % 3) + 30;
        EXPECT_EQ(out[0], static_cast<int>((length / 3 * 180 + sum) / length)) << a;
        Paint(Grey({30, 60, 90}));
        // When clamped, column 1's window counts radius + 1 positions at column 0 and one at
        // column 1. The remaining radius positions land on column 2, which gives 60 + 90 * radius
        // beyond column 0's share.
        EXPECT_EQ(Blue(Apply(kSoft, {{3, a}, {5, 1}}, false))[1],
                  static_cast<int>(((radius + 1) * int64_t{30} + 60 + 90 + (radius - 1) * int64_t{90}) / length));
    }
}

}  // namespace
