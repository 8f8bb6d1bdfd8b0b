// Pixel shifts and seams, effects 38, 39, 41, 44 and 52: where every pixel
// and channel comes from, the order of the noise warp's draws and smoothing,
// seams that vanish, and hostile words.
#include <algorithm>
#include <climits>
#include <random>

#include "effect_test_support.h"

namespace {

using Picture = std::vector<uint32_t>;

constexpr int kImageShift = 38;
constexpr int kNoiseWarp = 39;
constexpr int kMirror = 41;
constexpr int kChannelShift = 44;
constexpr int kSeamless = 52;
// The three colour channels; the fourth byte is checked on its own, since several effects keep it
// or clear it.
constexpr uint32_t kColour = 0x00FFFFFF;

// Channel c of a pixel, 0 being blue as in ChannelShiftMovesEachChannelByItsWords.
uint32_t Byte(uint32_t pixel, int c) { return pixel >> (8 * c) & 255; }

// A modulo that stays non-negative: Wrap(-3, 16) is 13, where -3 % 16 alone is -3.
int Wrap(int i, int size) { return ((i % size) + size) % size; }

class PixelShifts : public ::testing::Test {
protected:
    void Make(int width, int height) {
        // A fresh engine on every call; w and h are set with it because RandomPicture and At index
        // by them.
        e = effecttest::MakeEngine(width, height);
        w = width;
        h = height;
    }

    Picture RandomPicture(uint32_t seed) const {
        std::mt19937 random(seed);
        Picture p(static_cast<size_t>(w) * h);
        // The Mersenne Twister with a fixed seed gives the same picture on every run, with all
        // four bytes of each pixel random.
        for (uint32_t& px : p) px = random();
        return p;
    }

    // The picture must hold w * h pixels, since imageBytes of them are copied. record stays a
    // member so tests can read the words the effect wrote back into it.
    Picture Apply(const Picture& picture, int32_t id, std::vector<std::pair<int, int32_t>> words, bool tileable) {
        std::memcpy(e->canvas, picture.data(), e->imageBytes);
        record = effecttest::RecordOf(id, std::move(words));
        vyx::RunEffect(*e, record, tileable);
        Picture out(picture.size());
        std::memcpy(out.data(), e->canvas, e->imageBytes);
        return out;
    }

    uint32_t At(const Picture& p, int x, int y) const { return p[y * w + x]; }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
    int w = 0, h = 0;
};

// ---- Image shift ----

TEST_F(PixelShifts, ImageShiftByHalfSwapsQuadrantsAndTwiceRestores) {
    Make(16, 10);
    const Picture picture = RandomPicture(1);
    const Picture once = Apply(picture, kImageShift, {{3, 8}, {4, 5}}, true);
    for (int y = 0; y < h; ++y) {
        // Shifting a 16 x 10 picture by 8 and 5 reads from half a width and half a height away;
        // the fourth byte comes out cleared.
        for (int x = 0; x < w; ++x) ASSERT_EQ(At(once, x, y), At(picture, (x + 8) % w, (y + 5) % h) & kColour);
    }
    const Picture twice = Apply(once, kImageShift, {{3, 8}, {4, 5}}, true);
    // Two half shifts add up to a whole turn, so the colours return.
    for (size_t i = 0; i < picture.size(); ++i) ASSERT_EQ(twice[i], picture[i] & kColour);
}

TEST_F(PixelShifts, ImageShiftWithoutWrappingLeavesBlackBehind) {
    Make(16, 10);
    const Picture picture = RandomPicture(2);
    for (auto [sx, sy] : {std::pair{10, 0}, std::pair{-3, 4}, std::pair{0, -9}}) {
        const Picture out = Apply(picture, kImageShift, {{3, sx}, {4, sy}}, false);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int fx = x + sx, fy = y + sy;
                const bool inside = fx >= 0 && fx < w && fy >= 0 && fy < h;
                // Sources outside the picture give 0, fourth byte included.
                ASSERT_EQ(At(out, x, y), inside ? At(picture, fx, fy) & kColour : 0u) << sx << ", " << sy;
            }
        }
    }
}

TEST_F(PixelShifts, ShiftWordsAreClampedAndWrittenBack) {
    Make(64, 20);
    const Picture picture = RandomPicture(3);
    Apply(picture, kImageShift, {{3, -5000}, {4, INT_MAX}}, false);
    // -5000 is clamped to -(width - 1) = -63 and INT_MAX to height - 1 = 19, and both are written
    // back.
    EXPECT_EQ(record[3], -63);
    EXPECT_EQ(record[4], 19);
    Apply(picture, kChannelShift, {{3, INT_MIN}, {4, 20}, {5, 64}, {6, -20}, {7, 3}, {8, -19}}, false);
    // The channel shift clamps its x words to -63 .. 63 and its y words to -19 .. 19: INT_MIN
    // gives -63, 20 gives 19, and 64 gives 63.
    EXPECT_EQ(std::vector<int32_t>(record.begin() + 3, record.end()), (std::vector<int32_t>{-63, 19, 63, -19, 3, -19}));
}

// ---- Mirror ----

TEST_F(PixelShifts, MirrorFlipsAndTwiceIsTheIdentity) {
    Make(7, 5);
    const Picture picture = RandomPicture(4);
    const Picture turned = Apply(picture, kMirror, {{3, 1}, {4, 1}}, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Left-right keeps each fourth byte in place; top-bottom moves whole pixels.
            const uint32_t expected =
                (At(picture, w - 1 - x, h - 1 - y) & kColour) | (At(picture, x, h - 1 - y) & ~kColour);
            ASSERT_EQ(At(turned, x, y), expected);
        }
    }
    for (auto [lr, tb] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        EXPECT_EQ(Apply(Apply(picture, kMirror, {{3, lr}, {4, tb}}, true), kMirror, {{3, lr}, {4, tb}}, true), picture);
    }
    EXPECT_EQ(Apply(picture, kMirror, {{3, 2}, {4, -1}}, false), picture);  // only 1 selects a flip
}

// ---- Channel shift ----

TEST_F(PixelShifts, ChannelShiftMovesEachChannelByItsWords) {
    Make(12, 9);
    const Picture picture = RandomPicture(5);
    const int shifts[3][2] = {{-4, 2}, {5, 0}, {3, -8}};  // blue, green, red
    for (bool wrap : {false, true}) {
        // Words 3 and 4 move red, 5 and 6 green, and 7 and 8 blue, each as x then y.
        const Picture out = Apply(picture, kChannelShift,
                                  {{3, shifts[2][0]},
                                   {4, shifts[2][1]},
                                   {5, shifts[1][0]},
                                   {6, shifts[1][1]},
                                   {7, shifts[0][0]},
                                   {8, shifts[0][1]}},
                                  wrap);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The fourth byte never moves.
                ASSERT_EQ(At(out, x, y) >> 24, At(picture, x, y) >> 24);
                for (int c = 0; c < 3; ++c) {
                    int fx = x + shifts[c][0], fy = y + shifts[c][1];
                    if (wrap) fx = Wrap(fx, w), fy = Wrap(fy, h);
                    // Without wrapping a channel whose source is outside keeps its own value.
                    const bool inside = fx >= 0 && fx < w && fy >= 0 && fy < h;
                    ASSERT_EQ(Byte(At(out, x, y), c), Byte(inside ? At(picture, fx, fy) : At(picture, x, y), c))
                        << "channel " << c << " at " << x << ", " << y << " wrap " << wrap;
                }
            }
        }
    }
}

// ---- Noise warp ----

// The warp read plainly: draws, in-place smoothing with neighbours found one
// at a time, then the displacement.
Picture NoiseWarpModel(vyx::Engine& g, const Picture& p, int w, int h, int seed, int range, int passes, bool wrap) {
    vyx::SeedRandom(g, seed);
    const int n = w * h;
    std::vector<int8_t> mx(n), my(n);
    // Two draws per pixel in raster order, x then y, each being range / 2 minus a draw below
    // range: range 7 gives -3 .. 3.
    for (int i = 0; i < n; ++i) {
        // The int8_t cast wraps large ranges: range 299 gives 149 - draw, down to -149, and values
        // below -128 wrap to positive ones.
        mx[i] = static_cast<int8_t>(range / 2 - vyx::RandomBelow(g, range));
        my[i] = static_cast<int8_t>(range / 2 - vyx::RandomBelow(g, range));
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Smoothing works in place in raster order, the x map then the y map at each
                // pixel, so neighbours above and to the left are already smoothed in this pass.
                for (std::vector<int8_t>* m : {&mx, &my}) {
                    const int centre = (*m)[y * w + x];
                    auto at = [&](int nx, int ny) {
                        if (nx >= 0 && nx < w && ny >= 0 && ny < h) return static_cast<int>((*m)[ny * w + nx]);
                        // Neighbours outside the picture read the opposite edge when wrapping, and
                        // otherwise repeat the centre.
                        return wrap ? static_cast<int>((*m)[Wrap(ny, h) * w + Wrap(nx, w)]) : centre;
                    };
                    // Integer division truncates: centre 5 with neighbours summing 7 gives (5 + 7
                    // / 4) / 2 = 3.
                    const int around = at(x, y + 1) + at(x, y - 1) + at(x + 1, y) + at(x - 1, y);
                    (*m)[y * w + x] = static_cast<int8_t>((centre + around / 4) / 2);
                }
            }
        }
    }
    Picture out = p;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each pixel reads from its position minus its displacement; without wrapping, a
            // source off the picture leaves the pixel unchanged.
            int sx = x - mx[y * w + x], sy = y - my[y * w + x];
            if (wrap) {
                sx = Wrap(sx, w), sy = Wrap(sy, h);
            } else if (sx < 0 || sx >= w || sy < 0 || sy >= h) {
                continue;
            }
            // Only colour moves; the pixel keeps its own fourth byte.
            out[y * w + x] = (p[sy * w + sx] & kColour) | (p[y * w + x] & ~kColour);
        }
    }
    return out;
}

TEST_F(PixelShifts, NoiseWarpMatchesPlainReading) {
    struct Size {
        int w, h;
    };
    // On 300 x 3 the range stays 299, and displacements beyond a signed byte wrap round.
    for (Size s : {Size{1, 1}, Size{1, 6}, Size{7, 1}, Size{13, 9}, Size{40, 31}, Size{300, 3}}) {
        Make(s.w, s.h);
        // A separate 1 x 1 engine gives the model its own random stream, seeded like the effect's
        // word 3.
        auto generator = effecttest::MakeEngine(1, 1);
        const Picture picture = RandomPicture(6);
        for (int range : {2, 7, 64, 300}) {
            for (int passes : {0, 1, 3}) {
                for (bool wrap : {false, true}) {
                    const Picture out = Apply(picture, kNoiseWarp, {{3, 17}, {4, range}, {5, passes}}, wrap);
                    // The effect clamps the range to max(width, height) - 1 and writes it back; on
                    // 1 x 1 that is 0.
                    const int clamped = std::min(range, std::max(s.w, s.h) - 1);
                    ASSERT_EQ(record[4], clamped);
                    ASSERT_EQ(out, NoiseWarpModel(*generator, picture, s.w, s.h, 17, clamped, passes, wrap))
                        << s.w << " x " << s.h << " range " << range << " passes " << passes << " wrap " << wrap;
                }
            }
        }
    }
}

TEST_F(PixelShifts, NoiseWarpOfNoRangeDrawsButMovesNothing) {
    Make(9, 8);
    const Picture picture = RandomPicture(7);
    auto generator = effecttest::MakeEngine(1, 1);
    for (int range : {0, 1}) {
        // With range 0 or 1 no pixel moves, yet the random state afterwards must match 2 * w * h
        // draws, so the draws still happen.
        EXPECT_EQ(Apply(picture, kNoiseWarp, {{3, 5}, {4, range}}, true), picture);
        vyx::SeedRandom(*generator, 5);
        for (int i = 0; i < 2 * w * h; ++i) vyx::RandomBelow(*generator, 1);
        EXPECT_EQ(vyx::RandomBelow(*e, 1 << 30), vyx::RandomBelow(*generator, 1 << 30)) << range;
    }
}

TEST_F(PixelShifts, NoiseWarpHostilePassCountsSettle) {
    Make(40, 31);
    auto generator = effecttest::MakeEngine(1, 1);
    const Picture picture = RandomPicture(8);
    // Word 3 is unset, so the seed is 0, and range 300 is clamped to 39 on 40 x 31; INT_MAX passes
    // must end where 400 passes of the model do.
    for (bool wrap : {false, true}) {
        // Random maps settle within some tens of passes; more change nothing.
        EXPECT_EQ(Apply(picture, kNoiseWarp, {{4, 300}, {5, INT_MAX}}, wrap),
                  NoiseWarpModel(*generator, picture, w, h, 0, 39, 400, wrap));
    }
}

// ---- Seamless edges ----

TEST_F(PixelShifts, SeamlessBandLevels) {
    Make(10, 10);
    Picture picture(100, 0);
    for (int x = 0; x < 10; ++x) {
        // Rows 6 .. 9 are white and rows 0 .. 5 black.
        for (int y = 6; y < 10; ++y) picture[y * 10 + x] = 0xFFFFFF;
    }
    // Rows 9 .. 6 at levels 0, 63, 127, 191 toward black row 0 .. 3.
    const Picture out = Apply(picture, kSeamless, {{3, 4}}, false);
    const uint32_t rows[] = {190, 126, 62, 0};
    // Multiplying by 0x010101 repeats the level in all three channels and leaves the fourth byte
    // 0.
    for (int y = 6; y < 10; ++y) EXPECT_EQ(At(out, 9, y), rows[y - 6] * 0x010101) << "row " << y;

    // Width 1: only the last row and the first column change.
    const Picture random = RandomPicture(9);
    const Picture thin = Apply(random, kSeamless, {{3, 1}}, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t expected = At(random, x, y);
            if (y == h - 1) expected = (At(random, x, 0) & kColour) | (expected & ~kColour);
            // The corner at x 0 of the last row takes the value the row pass already copied there,
            // so rows are handled before columns.
            if (x == 0) expected = (At(random, w - 1, y == h - 1 ? 0 : y) & kColour) | (expected & ~kColour);
            ASSERT_EQ(At(thin, x, y), expected) << x << ", " << y;
        }
    }
}

TEST_F(PixelShifts, SeamlessResultTilesWithoutASeam) {
    struct Case {
        int w, h, band;
    };
    // Oblong pictures: the band may exceed the shorter side, whose pass stops at its edge.
    for (Case c : {Case{16, 12, 5}, Case{40, 10, 19}, Case{10, 40, 19}, Case{3, 30, 14}, Case{9, 9, INT_MAX}}) {
        Make(c.w, c.h);
        const Picture out = Apply(RandomPicture(10), kSeamless, {{3, c.band}}, false);
        // The band is clamped to max(width, height) / 2 - 1 and written back: 9 x 9 with INT_MAX
        // gives 3, while 40 x 10 keeps 19.
        EXPECT_EQ(record[3], std::min(c.band, std::max(c.w, c.h) / 2 - 1));
        // After the effect, the last row matches the first and the last column matches the first
        // in colour, so tiled copies meet without a seam.
        for (int x = 0; x < w; ++x) ASSERT_EQ(At(out, x, h - 1) & kColour, At(out, x, 0) & kColour) << "column " << x;
        for (int y = 0; y < h; ++y) ASSERT_EQ(At(out, 0, y) & kColour, At(out, w - 1, y) & kColour) << "row " << y;
    }
}

// ---- Hostile words ----

TEST_F(PixelShifts, HostileWordsStayInsideTheBuffers) {
    const int32_t extremes[] = {0, 1, -1, 2, 127, 128, INT_MIN, INT_MAX, 1 << 24, -(1 << 24)};
    struct Size {
        int w, h;
    };
    for (Size s : {Size{1, 1}, Size{1, 5}, Size{6, 1}, Size{5, 3}}) {
        Make(s.w, s.h);
        const Picture picture = RandomPicture(11);
        for (int id : {kImageShift, kNoiseWarp, kMirror, kChannelShift, kSeamless}) {
            // The default record's length gives the number of words each effect has.
            const int words = static_cast<int>(effecttest::RecordOf(id).size());
            for (int word = 3; word < words; ++word) {
                for (int32_t value : extremes) {
                    for (bool wrap : {false, true}) {
                        std::vector<std::pair<int, int32_t>> set;
                        for (int other = 3; other < words; ++other)
                            set.push_back({other, other == word ? value : ~value});
                        const Picture out = Apply(picture, id, set, wrap);
                        // The three remaining effects must keep every fourth byte.
                        if (id == kImageShift || id == kMirror) continue;  // these clear or move fourth bytes
                        for (size_t i = 0; i < out.size(); ++i) {
                            ASSERT_EQ(out[i] >> 24, picture[i] >> 24) << id << " word " << word << " = " << value;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
