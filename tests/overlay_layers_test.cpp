// Overlay layers 40, 47, 48 and 53: embedded images copied or resampled,
// gradient light shapes and borders.
#include <climits>
#include <cmath>

#include "effect_test_support.h"
#include "engine/vyx.h"
#include "library_fixture.h"
#include "script_builder.h"

namespace {

using effecttest::At;
using effecttest::RecordOf;

uint32_t PixelAt(const vyx::Engine& e, const uint8_t* buffer, int x, int y) {
    uint32_t p;
    std::memcpy(&p, At(e, buffer, x, y), 4);
    return p;
}

// A picture whose blue rises by 4 per column and green by 4 per row; red and
// the fourth byte vary too.
std::vector<uint32_t> Ramp(int width, int height) {
    std::vector<uint32_t> image(width * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image[y * width + x] = static_cast<uint32_t>((x * 4) | (y * 4) << 8 | ((x * y) & 255) << 16 | 0x5Au << 24);
        }
    }
    return image;
}

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> b(pixels.size() * 4);
    std::memcpy(b.data(), pixels.data(), b.size());
    return b;
}

// A one-record script carrying `image` raw in an image record.
std::vector<uint8_t> ImageScript(int32_t id, int width, int height, const std::vector<uint32_t>& image,
                                 int32_t blendMode) {
    vyxtest::ScriptBuilder s(96, 301, width, height);
    s.imageRecord(id, {255, 0, 0, blendMode}, Bytes(image), false, 0);
    return s.bytes();
}

// A record carrying an image after its words, as the loader lays it out.
vyx::Record ImageRecord(int32_t id, const std::vector<uint32_t>& image,
                        std::vector<std::pair<int, int32_t>> words = {}) {
    vyx::Record r = RecordOf(id, std::move(words));
    r.insert(r.end(), image.begin(), image.end());
    r[0] = static_cast<int32_t>(r.size() * 4);
    return r;
}

class ImageLayers : public vyxtest::LibraryTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ImageLayers, ReproduceTheImageAtTheScriptSize) {
    const std::vector<uint32_t> image = Ramp(8, 6);
    const std::vector<uint8_t> script = ImageScript(GetParam(), 8, 6, image, 12);
    ASSERT_TRUE(VYX_LoadScriptFromMemory(script.data()));
    ASSERT_TRUE(VYX_InitBuffers());
    std::vector<uint32_t> out(8 * 6, 0xFFFFFFFF);
    VYX_ExecuteScript(out.data());
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], image[i] & 0xFFFFFF) << i;

    // On a photo of the script's size the image replaces the photo's colours
    // exactly; the photo keeps its fourth byte.
    std::vector<uint32_t> photo(8 * 6, 0xC3123456);
    ASSERT_TRUE(VYX_ExecuteScriptOnImage(photo.data(), 8, 6));
    for (size_t i = 0; i < photo.size(); ++i) ASSERT_EQ(photo[i], (image[i] & 0xFFFFFF) | 0xC3000000u) << i;
}

TEST_P(ImageLayers, StretchOverALargerPhoto) {
    const std::vector<uint8_t> script = ImageScript(GetParam(), 64, 64, Ramp(64, 64), 12);
    ASSERT_TRUE(VYX_LoadScriptFromMemory(script.data()));
    std::vector<uint32_t> photo(128 * 96, 0);
    ASSERT_TRUE(VYX_ExecuteScriptOnImage(photo.data(), 128, 96));

    // Columns step by exactly half a source pixel; the last one samples
    // column 63 with column 63 again as its right neighbour.
    for (int x = 0; x < 128; ++x) EXPECT_EQ(photo[50 * 128 + x] & 0xFF, x < 127 ? 2u * x : 252u) << x;
    // Rows step by 64 / 96 held in single precision, summed row by row.
    const float step = 64.0f / 96.0f;
    float v = 0;
    for (int y = 0; y < 96; ++y, v += step) {
        const int iy = static_cast<int>(std::floor(v));
        const double fy = v - iy;
        const int expected = iy == 63 ? 252 : static_cast<int>(iy * 4 + fy * 4);
        EXPECT_EQ(photo[y * 128 + 5] >> 8 & 0xFF, static_cast<uint32_t>(expected)) << y;
    }

    // Buffers of another size than the script's resample the same way.
    ASSERT_TRUE(VYX_InitBuffers_WH(128, 96));
    std::vector<uint32_t> rendered(128 * 96, 0);
    VYX_ExecuteScript(rendered.data());
    EXPECT_EQ(rendered, photo);
}

TEST_P(ImageLayers, RecordsWithoutAnImageAreSkipped) {
    ASSERT_TRUE(VYX_AddEffect(GetParam(), 0));
    VYX_SetEffectValue(0, 5, 5000);
    std::vector<uint32_t> photo = Ramp(16, 16);
    const std::vector<uint32_t> original = photo;
    ASSERT_TRUE(VYX_ExecuteScriptOnImage(photo.data(), 16, 16));
    EXPECT_EQ(photo, original);
    EXPECT_EQ(VYX_GetEffectValue(0, 5), 5000);

    // An offset word that moves the image past the record's end.
    const std::vector<uint8_t> script = ImageScript(GetParam(), 16, 16, Ramp(16, 16), 12);
    ASSERT_TRUE(VYX_LoadScriptFromMemory(script.data()));
    for (int32_t word3 : {44, 1000, INT_MAX, -20, INT_MIN}) {
        VYX_SetEffectValue(0, 3, word3);
        std::vector<uint32_t> black(16 * 16, 0);
        ASSERT_TRUE(VYX_ExecuteScriptOnImage(black.data(), 16, 16));
        EXPECT_EQ(black, std::vector<uint32_t>(16 * 16, 0)) << word3;
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, ImageLayers, ::testing::Values(40, 47));

class OverlayEffects : public ::testing::Test {
protected:
    void Make(int width, int height) { e = effecttest::MakeEngine(width, height); }
    // Runs the record and returns the overlay it left in scratch A.
    void Render(std::vector<std::pair<int, int32_t>> words, int32_t id = 48) {
        record = RecordOf(id, std::move(words));
        effecttest::Run(*e, record, false);
    }
    uint32_t Overlay(int x, int y) const { return PixelAt(*e, e->scratchA, x, y); }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(OverlayEffects, ImageLayerClampsItsOffsets) {
    Make(640, 4);
    e->referenceWidth = 640;
    e->referenceHeight = 4;
    record = ImageRecord(40, Ramp(640, 4), {{5, 5000}, {6, -5000}});
    effecttest::Run(*e, record, false);
    EXPECT_EQ(record[5], 639);
    EXPECT_EQ(record[6], -3);
}

uint32_t Grey(uint32_t v) { return v << 16 | v << 8 | v; }

TEST_F(OverlayEffects, FrameRingsBrightenInwardsUpToFullLevel) {
    Make(256, 256);
    Render({{3, 128}});
    // Each ring adds 255 / 64 to the level; the channel is level x v / 256.
    auto ring = [](int i) { return Grey(static_cast<uint32_t>(255 * std::min(255.0, i * 3.984375) / 256)); };
    EXPECT_EQ(Overlay(0, 100), 0u);
    EXPECT_EQ(Overlay(100, 1), ring(1));
    EXPECT_EQ(Overlay(1, 1), 0x030303u);
    EXPECT_EQ(Overlay(2, 50), ring(2));
    EXPECT_EQ(Overlay(254, 200), ring(1));
    EXPECT_EQ(Overlay(63, 128), ring(63));
    EXPECT_EQ(Overlay(64, 128), 0xFEFEFEu);
    EXPECT_EQ(Overlay(128, 128), 0xFEFEFEu);
    EXPECT_EQ(Overlay(200, 255), 0u);
}

TEST_F(OverlayEffects, FrameOnOblongImagesTakesTheNearestEdge) {
    Make(9, 5);
    Render({{3, 4}, {4, 256}, {5, 0}, {6, 0}});  // red level 256: the channel is v itself
    // Rings of 127.5 per step: levels 0, 127, 255.
    const uint32_t expected[5][9] = {{0, 0, 0, 0, 0, 0, 0, 0, 0},
                                     {0, 127, 127, 127, 127, 127, 127, 127, 0},
                                     {0, 127, 255, 255, 255, 255, 255, 127, 0},
                                     {0, 127, 127, 127, 127, 127, 127, 127, 0},
                                     {0, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 9; ++x) EXPECT_EQ(Overlay(x, y), expected[y][x] << 16) << x << "," << y;
    }
}

TEST_F(OverlayEffects, RadialLightFallsOffWithDistance) {
    Make(64, 64);
    Render({{3, 0}, {4, 255}, {5, 100}, {6, 10}, {11, 1}});
    for (auto [x, y] : {std::pair{0, 0}, {32, 32}, {63, 17}}) EXPECT_EQ(Overlay(x, y), 0xFE6309u);

    Make(128, 128);
    Render({{3, 100}, {11, 1}});
    EXPECT_EQ(Overlay(64, 64), Grey(254));
    EXPECT_EQ(Overlay(74, 64), Grey(229));  // distance 10: level 255 - 25
    EXPECT_EQ(Overlay(32, 32), Grey(139));  // distance 45.25: level 255 - 115
    EXPECT_EQ(Overlay(0, 0), Grey(23));     // distance 90.5: level 255 - 231
}

TEST_F(OverlayEffects, BandsAreHalfSineHumps) {
    Make(256, 256);
    for (int32_t shape : {2, 3}) {
        Render({{3, 255}, {11, shape}});
        auto at = [&](int p, int q) { return shape == 2 ? Overlay(p, q) : Overlay(q, p); };
        for (int q : {0, 77, 255}) {
            EXPECT_EQ(at(0, q), 0u);
            EXPECT_EQ(at(64, q), Grey(179));  // sin(pi / 4) x 255 = 180
            EXPECT_EQ(at(128, q), Grey(254));
        }
    }
    // A narrower band: 128 wide from column 64, black outside it.
    Render({{3, 128}, {11, 2}});  // trunc(256 / (255 / 128)) = 128
    EXPECT_EQ(Overlay(63, 9), 0u);
    EXPECT_EQ(Overlay(64, 9), 0u);
    EXPECT_EQ(Overlay(128, 9), Grey(254));
    EXPECT_EQ(Overlay(193, 9), 0u);
}

TEST_F(OverlayEffects, GradientSizeIsClampedOnlyForFrameAndRadial) {
    Make(300, 200);
    for (auto [shape, expected] : {std::pair{0, 299}, {1, 299}, {2, -1}, {3, -1}, {-1, -1}}) {
        Render({{3, -1}, {11, shape}});
        EXPECT_EQ(record[3], expected) << shape;
    }
}

TEST_F(OverlayEffects, UnknownShapeMultipliesTheCanvasToBlack) {
    Make(16, 16);
    record = RecordOf(48, {{11, 7}});
    std::memset(e->canvas, 0x80, e->imageBytes);
    vyx::RunEffect(*e, record, false);
    EXPECT_EQ(effecttest::Lit(*e, e->canvas).size(), 0u);
}

TEST_F(OverlayEffects, BorderIsASolidFrameInTheSwappedColour) {
    Make(100, 100);
    Render({{3, 3}, {4, 0x0000FF}}, 53);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool frame = x < 3 || y < 3 || x > 96 || y > 96;
            ASSERT_EQ(Overlay(x, y), frame ? 0xFF0000u : 0u) << x << "," << y;
        }
    }
    // Subtracting white leaves the frame black on a white canvas.
    record = RecordOf(53, {{3, 2}});
    std::memset(e->canvas, 0xFF, e->imageBytes);
    vyx::RunEffect(*e, record, false);
    EXPECT_EQ(PixelAt(*e, e->canvas, 1, 50), 0xFF000000u);
    EXPECT_EQ(PixelAt(*e, e->canvas, 2, 50), 0xFFFFFFFFu);
}

TEST_F(OverlayEffects, BorderThicknessClampsToHalfTheLargerSideAndDrawsToTheSmaller) {
    Make(100, 60);
    Render({{3, 1000}, {4, 0x123456}}, 53);
    EXPECT_EQ(record[3], 50);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) ASSERT_EQ(Overlay(x, y), 0x563412u) << x << "," << y;
    }
}

}  // namespace
