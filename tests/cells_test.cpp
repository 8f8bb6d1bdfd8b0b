// Swirl cells (6) and bulge cells (45): cell layout, where each pixel takes
// its colour from, and the order of strength draws.
#include <cmath>
#include <functional>

#include "effect_test_support.h"

namespace {

constexpr int kSwirl = 6;
constexpr int kBulge = 45;

using Words = std::vector<std::pair<int, int32_t>>;

// Canvas patterns: byte 0 rises 4 per column, byte 1 4 per row, so a
// resampled pixel shows where it was sampled from.
uint32_t Gradient(int x, int y) { return static_cast<uint32_t>((4 * x) | (4 * y) << 8 | 0x5A << 16); }
uint32_t Noise(int x, int y) { return static_cast<uint32_t>((x * 2654435761u) ^ (y * 40503u) ^ (x * y * 97u)) & 0xFFFFFFu; }

class Cells : public ::testing::Test {
protected:
    void Make(int width, int height) { e = effecttest::MakeEngine(width, height); }

    void Paint(uint32_t (*pattern)(int, int)) {
        for (int y = 0; y < e->height; ++y) {
            uint32_t* row = e->pixelRow(e->canvas, y);
            for (int x = 0; x < e->width; ++x) row[x] = pattern(x, y);
        }
    }

    // Runs one record over the canvas as it stands.
    std::vector<uint8_t> Apply(int32_t id, Words words) {
        record = effecttest::RecordOf(id, std::move(words));
        vyx::RunEffect(*e, record, false);
        return effecttest::Image(*e, e->canvas);
    }

    const uint8_t* Pixel(int x, int y) const { return effecttest::At(*e, e->canvas, x, y); }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(Cells, CountsAreClampedToSixteenPixelCellsAndZeroCellsDoNothing) {
    struct Case {
        int id, width, height;
        int32_t columns, rows, clampedColumns, clampedRows;
    };
    for (const Case& c : {Case{kSwirl, 256, 64, 100, 1, 16, 1}, Case{kBulge, 256, 64, -1, 9, 16, 4},
                          Case{kSwirl, 15, 64, 1, 1, 0, 1}, Case{kBulge, 64, 15, 1, 1, 1, 0},
                          Case{kSwirl, 64, 64, 0, 1, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " size " << c.width << "x" << c.height);
        Make(c.width, c.height);
        Paint(Noise);
        const std::vector<uint8_t> before = effecttest::Image(*e, e->canvas);
        const std::vector<uint8_t> after = Apply(c.id, {{4, c.columns}, {5, c.rows}, {3, 200}});
        EXPECT_EQ(record[4], c.clampedColumns);
        EXPECT_EQ(record[5], c.clampedRows);
        EXPECT_EQ(after == before, c.clampedColumns == 0 || c.clampedRows == 0);
    }
}

// 256 pixels in 16 columns: cells 16 wide with 12 active columns, the last
// cell 8 (it stops 4 pixels before the right edge).
TEST_F(Cells, OnlyEachCellsActiveRectangleChanges) {
    Make(256, 64);
    Paint(Noise);
    const std::vector<uint8_t> before = effecttest::Image(*e, e->canvas);
    const std::vector<uint8_t> after = Apply(kSwirl, {{4, 100}});
    std::set<int> changedColumns, changedRows;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) {
            const size_t at = (static_cast<size_t>(y) * 256 + x) * 4;
            if (std::memcmp(&before[at], &after[at], 3) != 0) changedColumns.insert(x), changedRows.insert(y);
            EXPECT_EQ(before[at + 3], after[at + 3]);
        }
    }
    std::set<int> active;
    for (int xb = 0; xb < 256; xb += 16) {
        for (int x = xb + 4; x < std::min(xb + 16, 252); ++x) active.insert(x);
    }
    EXPECT_EQ(changedColumns, active);
    EXPECT_EQ(*changedRows.begin(), 4);
    EXPECT_EQ(*changedRows.rbegin(), 59);
}

// Where a pixel of a 64 x 64 image with one cell (centre 31.5, radius 28)
// samples from, worked out independently in double precision.
struct Sampled {
    double x, y;
};

Sampled Swirled(int x, int y, double maxAngle) {
    const double u = x - 31.5, v = y - 31.5;
    const double rho = std::hypot(u, v) / 28;
    const double theta = maxAngle * (1 - rho) * (1 - rho);
    return {31.5 + u * std::cos(theta) - v * std::sin(theta), 31.5 + v * std::cos(theta) + u * std::sin(theta)};
}

Sampled Bulged(int x, int y, double exponent) {
    const double u = x - 31.5, v = y - 31.5;
    const double m = std::pow(std::sin(std::hypot(u, v) * 1.57 / 28), exponent);
    return {31.5 + m * u, 31.5 + m * v};
}

void ExpectSampledFrom(const uint8_t* pixel, Sampled at) {
    EXPECT_NEAR(pixel[0], 4 * at.x, 2.0);
    EXPECT_NEAR(pixel[1], 4 * at.y, 2.0);
    EXPECT_EQ(pixel[2], 0x5A);
}

TEST_F(Cells, PixelsSampleTheTurnedOrBulgedPosition) {
    const std::vector<std::pair<int, int>> probes = {{31, 31}, {32, 32}, {31, 32}, {21, 31}, {40, 20},
                                                     {10, 31}, {50, 45}, {31, 6},  {57, 31}};
    Make(64, 64);
    struct Case {
        int id;
        Words words;
        std::function<Sampled(int, int)> expected;
    };
    // The default swirl turns the centre by almost half a turn, clockwise on
    // screen (a fixed strength is the negative of word 3 x 1.5 degrees).
    const double halfTurn = -120 * 0.02617993877991494;
    for (const Case& c : std::vector<Case>{
             {kSwirl, {}, [&](int x, int y) { return Swirled(x, y, halfTurn); }},
             {kSwirl, {{3, -30}}, [&](int x, int y) { return Swirled(x, y, -halfTurn / 4); }},
             {kBulge, {}, [](int x, int y) { return Bulged(x, y, 1.0 / 3); }},
             {kBulge, {{3, -180}}, [](int x, int y) { return Bulged(x, y, -0.5); }}}) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " word 3 " << effecttest::RecordOf(c.id, c.words)[3]);
        Paint(Gradient);
        Apply(c.id, c.words);
        for (auto [x, y] : probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            ExpectSampledFrom(Pixel(x, y), c.expected(x, y));
        }
        // The 4-pixel frame stays.
        for (int i = 0; i < 64; ++i) {
            for (int edge : {0, 3, 60, 63}) {
                EXPECT_EQ(e->pixelRow(e->canvas, edge)[i], Gradient(i, edge));
                EXPECT_EQ(e->pixelRow(e->canvas, i)[edge], Gradient(edge, i));
            }
        }
    }
    // The centre pixels swap places, roughly.
    Paint(Gradient);
    Apply(kSwirl, {});
    EXPECT_NEAR(Pixel(31, 31)[0], 128, 2);
    EXPECT_NEAR(Pixel(32, 32)[1], 124, 2);
}

// A random strength per cell: d = RandomBelow(90), then r = RandomBelow(120);
// the amount is r + word 3 - 60, its sign flipped when d > 45.
TEST_F(Cells, RandomStrengthsFollowTheirDraws) {
    Make(64, 64);
    // Seed 77 draws d = 45, the last that keeps the sign.
    for (int32_t seed : {1, 7, 50, 77}) {
        for (int id : {kSwirl, kBulge}) {
            SCOPED_TRACE(testing::Message() << "id " << id << " seed " << seed);
            Paint(Gradient);
            Apply(id, {{3, 40}, {6, seed}, {7, 0}});
            vyx::SeedRandom(*e, seed);
            const int32_t d = vyx::RandomBelow(*e, 90);
            const int32_t r = vyx::RandomBelow(*e, 120);
            const double steps = (d <= 45 ? 1 : -1) * (r + 40 - 60);
            for (auto [x, y] : std::vector<std::pair<int, int>>{{31, 31}, {20, 25}, {45, 40}}) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                ExpectSampledFrom(Pixel(x, y), id == kSwirl ? Swirled(x, y, steps * 0.02617993877991494)
                                                            : Bulged(x, y, steps / 360));
            }
        }
    }
}

TEST_F(Cells, ZeroStrengthLeavesTheCanvasUnchanged) {
    struct Case {
        int id, size;
        int32_t columns;
    };
    for (const Case& c : {Case{kSwirl, 64, 1}, Case{kSwirl, 96, 3}, Case{kSwirl, 100, 6}, Case{kBulge, 64, 1},
                          Case{kBulge, 96, 3}, Case{kBulge, 100, 6}}) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " size " << c.size << " columns " << c.columns);
        Make(c.size, c.size);
        Paint(Noise);
        const std::vector<uint8_t> before = effecttest::Image(*e, e->canvas);
        EXPECT_EQ(Apply(c.id, {{3, 0}, {4, c.columns}, {5, c.columns}, {7, 1}}), before);
    }
}

// A width of 100 in 3 columns: cells 33 wide start at 0, 33, 66 and 99; the
// last is empty but still takes its two strength draws.
TEST_F(Cells, EmptyCellsStillDrawTheirStrength) {
    struct Case {
        int width;
        int cells;
    };
    for (const Case& c : {Case{100, 4}, Case{99, 3}}) {
        for (int id : {kSwirl, kBulge}) {
            SCOPED_TRACE(testing::Message() << "id " << id << " width " << c.width);
            Make(c.width, 16);
            Paint(Noise);
            Apply(id, {{4, 3}, {5, 1}, {6, 11}, {7, 0}});
            const int32_t next = vyx::RandomBelow(*e, 1 << 30);
            vyx::SeedRandom(*e, 11);
            for (int i = 0; i < 2 * c.cells; ++i) vyx::RandomBelow(*e, 90);
            EXPECT_EQ(vyx::RandomBelow(*e, 1 << 30), next);
        }
    }
}

// With a negative exponent the exact centre has no position (0 to a negative
// power) and keeps its colour; positions thrown past the left edge wrap.
TEST_F(Cells, UndefinedPositionsStayAndNegativePositionsWrap) {
    Make(33, 33);  // one cell: centre (16, 16), radius 12.5
    const auto columns = [](int x, int) { return static_cast<uint32_t>(7 * x); };
    for (int32_t word3 : {-360, -720, -7200}) {
        SCOPED_TRACE(testing::Message() << "word 3 " << word3);
        Paint(Noise);
        Apply(kBulge, {{3, word3}});
        EXPECT_EQ(e->pixelRow(e->canvas, 16)[16], Noise(16, 16));
        EXPECT_NE(e->pixelRow(e->canvas, 16)[15], Noise(15, 16));
    }
    Paint(+columns);
    Apply(kBulge, {{3, -720}});
    // Pixel (15, 16) samples 16 - m with m = sin(1.57 / 12.5)^-2, about -47.6.
    const double x = 16 - std::pow(std::sin(1.57 / 12.5), -2.0);
    ASSERT_LT(x, -33);
    EXPECT_NEAR(Pixel(15, 16)[0], 7 * (x + 66), 2.0);
}

// A plain per-pixel reading: every pixel of every cell in turn, its own
// square root and trigonometry, the text's sampler.
std::vector<uint8_t> PlainCells(const vyx::Engine& e, const std::vector<uint8_t>& canvas, int id, int32_t columns,
                                int32_t rows, const std::vector<float>& strengths) {
    const int w = e.width, h = e.height;
    std::vector<uint8_t> out = canvas;
    const auto sample = [&](float X, float Y, uint8_t* target) {
        if (!std::isfinite(X) || !std::isfinite(Y)) return;  // 0 to a negative power, at a centre
        const int ix = static_cast<int>(std::floor(static_cast<double>(X)));
        const int iy = static_cast<int>(std::floor(static_cast<double>(Y)));
        const int fx = static_cast<int>((X - ix) * 256), fy = static_cast<int>((Y - iy) * 256);
        const auto at = [&](int x, int y) { return &canvas[(static_cast<size_t>(y % h) * w + x % w) * 4]; };
        for (int c = 0; c < 3; ++c) {
            const int top = (at(ix, iy)[c] * (256 - fx) + at(ix + 1, iy)[c] * fx) * (256 - fy) / 256;
            const int bottom = (at(ix, iy + 1)[c] * (256 - fx) + at(ix + 1, iy + 1)[c] * fx) * fy / 256;
            target[c] = static_cast<uint8_t>((top + bottom) / 256);
        }
    };
    const int cw = w / columns, ch = h / rows;
    size_t cell = 0;
    for (int yb = 0; yb < h; yb += ch) {
        for (int xb = 0; xb < w; xb += cw, ++cell) {
            const int xs = xb + 4, xe = std::min(xb + cw, w - 4), ys = yb + 4, ye = std::min(yb + ch, h - 4);
            const float cx = (xe + xs - 1) * 0.5, cy = (ye + ys - 1) * 0.5;
            const float rx = (xe - xs) * 0.5, ry = (ye - ys) * 0.5;
            const float sx = rx < ry ? ry / rx : 1, sy = rx > ry ? rx / ry : 1;
            const float r = std::max(rx, ry), r2 = r * r;
            for (int y = ys; y < ye; ++y) {
                for (int x = xs; x < xe; ++x) {
                    uint8_t* target = &out[(static_cast<size_t>(y) * w + x) * 4];
                    if (id == kSwirl) {
                        const double u = (x - cx) * static_cast<double>(sx), v = (y - cy) * static_cast<double>(sy);
                        if (!(u * u + v * v < r2)) continue;
                        const double rho = std::sqrt(u * u + v * v) / r;
                        const double theta = (1 - rho) * (1 - rho) * strengths[cell];
                        const double sn = static_cast<float>(std::sin(theta)), cs = std::cos(theta);
                        sample(static_cast<float>((cs * u - sn * v) / sx + cx),
                               static_cast<float>((cs * v + sn * u) / sy + cy), target);
                    } else {
                        const float u = (x - cx) * static_cast<double>(sx), v = (y - cy) * static_cast<double>(sy);
                        const float q = static_cast<double>(u) * u + static_cast<double>(v) * v;
                        if (!(q < r2)) continue;
                        const double m = std::pow(std::sin(std::sqrt(static_cast<double>(q)) * 1.57 / r), strengths[cell]);
                        sample(static_cast<float>(m * u / sx + cx), static_cast<float>(m * v / sy + cy), target);
                    }
                }
            }
        }
    }
    return out;
}

// Square, oblong, odd and even cells, one and several per image, fixed and
// random strengths: the same bytes as the plain reading.
TEST_F(Cells, EveryPixelMatchesAPlainReading) {
    struct Case {
        int width, height;
        int32_t columns, rows, word3, fixed;
    };
    for (const Case& c : {Case{64, 64, 1, 1, 120, 1}, Case{131, 77, 3, 2, 40, 0}, Case{100, 37, 2, 1, -200, 1},
                          Case{48, 200, 1, 4, 90, 0}, Case{97, 98, 2, 3, 60, 1}, Case{33, 16, 1, 1, 300, 1},
                          Case{300, 40, 1, 1, 100, 1}, Case{271, 30, 1, 1, 70, 0}}) {
        for (int id : {kSwirl, kBulge}) {
            SCOPED_TRACE(testing::Message() << "id " << id << " size " << c.width << "x" << c.height);
            Make(c.width, c.height);
            Paint(Noise);
            const std::vector<uint8_t> before = effecttest::Image(*e, e->canvas);
            // The strengths as the text draws them, cell by cell.
            std::vector<float> strengths;
            vyx::SeedRandom(*e, 9);
            for (int j = 0; j * (c.height / c.rows) < c.height; ++j) {
                for (int i = 0; i * (c.width / c.columns) < c.width; ++i) {
                    double steps = -c.word3;
                    if (!c.fixed) {
                        const int32_t d = vyx::RandomBelow(*e, 90), r = vyx::RandomBelow(*e, 120);
                        steps = (d <= 45 ? 1 : -1) * (r + c.word3 - 60);
                    }
                    strengths.push_back(id == kSwirl ? steps * 0.02617993877991494
                                                     : (c.fixed ? -steps : steps) * static_cast<double>(0.0027777778f));
                }
            }
            const std::vector<uint8_t> after =
                Apply(id, {{3, c.word3}, {4, c.columns}, {5, c.rows}, {6, 9}, {7, c.fixed}});
            EXPECT_EQ(after, PlainCells(*e, before, id, c.columns, c.rows, strengths));
        }
    }
}

}  // namespace
