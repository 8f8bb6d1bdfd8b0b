// Colour streaks (56): the order of its draws, the four line operations, its
// streak source.
#include <climits>

#include "effect_test_support.h"

namespace {

using effecttest::Lit;
using effecttest::Pixel;
using effecttest::RecordOf;

// A picture in which every pixel has its own colour; fourth bytes are set.
uint32_t Chart(int x, int y) {
    return static_cast<uint32_t>((x * 4 & 255) | (y * 5 & 255) << 8 | ((x + y) * 3 & 255) << 16 | 0x77u << 24);
}

void Fill(vyx::Engine& e, uint8_t* buffer, uint32_t (*colour)(int, int)) {
    for (int y = 0; y < e.height; ++y) {
        for (int x = 0; x < e.width; ++x) e.pixelRow(buffer, y)[x] = colour(x, y);
    }
}

void FillWith(vyx::Engine& e, uint8_t* buffer, uint32_t pixel) {
    for (int y = 0; y < e.height; ++y) std::fill(e.pixelRow(buffer, y), e.pixelRow(buffer, y) + e.width, pixel);
}

uint32_t PixelAt(const vyx::Engine& e, const uint8_t* buffer, int x, int y) {
    uint32_t p;
    std::memcpy(&p, effecttest::At(e, buffer, x, y), 4);
    return p;
}

class ColourStreaks : public ::testing::Test {
protected:
    void Make(int width, int height, int32_t randomMode = 1) { e = effecttest::MakeEngine(width, height, randomMode); }
    // Runs the record over the canvas as it stands.
    void Apply(std::vector<std::pair<int, int32_t>> words, bool tileable) {
        record = RecordOf(56, std::move(words));
        vyx::RunEffect(*e, record, tileable);
    }
    std::vector<uint8_t> Canvas() const { return effecttest::Image(*e, e->canvas); }
    // Start points of `count` lines drawn with seed `seed` (positive, so the
    // seed restarts the generator), and no angle draws.
    std::vector<Pixel> Starts(int32_t seed, int count) {
        vyx::SeedRandom(*e, seed);
        std::vector<Pixel> starts;
        for (int i = 0; i < count; ++i) {
            const int x = vyx::RandomBelow(*e, e->width);
            starts.push_back({x, vyx::RandomBelow(*e, e->height)});
        }
        return starts;
    }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(ColourStreaks, DefaultRecordLeavesTheCanvasButDrawsThreeTimesPerLine) {
    Make(64, 48, 0);
    Fill(*e, e->canvas, Chart);
    const std::vector<uint8_t> before = Canvas();
    Apply({}, false);
    EXPECT_EQ(Canvas(), before);
    const uint32_t state = e->random.b;
    vyx::SeedRandom(*e, 0);
    for (int i = 0; i < 3 * (20 * 64 * 48 / 100); ++i) vyx::RandomBelow(*e, 360);
    EXPECT_EQ(e->random.b, state);
}

TEST_F(ColourStreaks, LengthIsClampedToTheLargerSide) {
    Make(300, 200);
    Apply({{4, 0}, {5, -1}}, false);
    EXPECT_EQ(record[5], 299);
    Apply({{4, 0}, {5, 5000}}, false);
    EXPECT_EQ(record[5], 299);
}

// Lines at 90 degrees run right from their start: 10 pixels, the start
// included, cut at the right edge or continued at the left of the same row.
TEST_F(ColourStreaks, HorizontalLinesTakeTheSourceColourAtTheirStart) {
    struct Case {
        bool tileable;
        int32_t source;  // 0: the canvas copy; 1: layer 0
    };
    for (const Case& c : {Case{false, 0}, Case{true, 0}, Case{false, 1}, Case{true, 1}}) {
        SCOPED_TRACE(testing::Message() << "tileable " << c.tileable << " source " << c.source);
        Make(64, 48);
        if (c.source == 0) {
            Fill(*e, e->canvas, Chart);
        } else {
            Fill(*e, e->layers[0], Chart);
        }
        std::vector<uint32_t> expected(64 * 48);
        std::memcpy(expected.data(), e->canvas, e->imageBytes);
        Apply({{3, 11}, {4, 1}, {5, 10}, {6, 90}, {8, c.source}, {9, 1}}, c.tileable);
        for (auto [x, y] : Starts(11, 64 * 48 / 100)) {
            for (int k = 0; k < 10; ++k) {
                const int px = c.tileable ? (x + k) % 64 : x + k;
                if (px >= 64) break;
                uint32_t& p = expected[y * 64 + px];
                p = (p & 0xFF000000u) | (Chart(x, y) & 0xFFFFFF);
            }
        }
        std::vector<uint32_t> canvas(64 * 48);
        std::memcpy(canvas.data(), e->canvas, e->imageBytes);
        EXPECT_EQ(canvas, expected);
    }
}

TEST_F(ColourStreaks, DiagonalLinesTakeHalfPixelSteps) {
    Make(12, 12);  // one line, up to 11 long
    FillWith(*e, e->layers[0], 0x00FFFFFF);
    Apply({{3, 5}, {4, 1}, {5, 10}, {6, 45}, {8, 1}, {9, 1}}, true);
    // trunc(10 sin 45) = 7 each way: 14 steps of half a pixel, 7 pixels.
    const auto [x, y] = Starts(5, 1)[0];
    std::set<Pixel> expected;
    for (int m = 0; m < 7; ++m) expected.insert({(x + m) % 12, (y + m) % 12});
    EXPECT_EQ(Lit(*e, e->canvas), expected);
}

TEST_F(ColourStreaks, FadingLinesRiseFromBlack) {
    Make(10, 10);
    FillWith(*e, e->layers[0], 200 | 100 << 8);
    Apply({{3, 9}, {4, 1}, {5, 4}, {6, 90}, {7, 1}, {8, 1}, {9, 1}}, true);
    const auto [x, y] = Starts(9, 1)[0];
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(PixelAt(*e, e->canvas, (x + k) % 10, y), static_cast<uint32_t>(50 * k | 25 * k << 8)) << k;
    }
    EXPECT_EQ(Lit(*e, e->canvas).size(), 3u);
}

TEST_F(ColourStreaks, SourceNamingNoLayerUsesTheCanvasCopy) {
    auto render = [&](int32_t source) {
        Make(32, 32);
        Fill(*e, e->canvas, Chart);
        FillWith(*e, e->layers[0], 0x00FFFFFF);
        Apply({{3, 2}, {4, 10}, {5, 6}, {8, source}}, false);
        return Canvas();
    };
    const std::vector<uint8_t> fromCopy = render(0);
    for (int32_t source : {2, 257, -1, INT_MIN}) EXPECT_EQ(render(source), fromCopy) << source;
    EXPECT_NE(render(1), fromCopy);
}

TEST_F(ColourStreaks, LinesBeyondFixedPointRangeAreNotDrawn) {
    Make(40000, 1);
    Fill(*e, e->canvas, Chart);
    const std::vector<uint8_t> before = Canvas();
    for (bool tileable : {false, true}) {
        Apply({{4, 1}, {5, -1}, {6, 90}, {9, 1}}, tileable);
        EXPECT_EQ(record[5], 39999);
        EXPECT_EQ(Canvas(), before);
    }
}

}  // namespace
