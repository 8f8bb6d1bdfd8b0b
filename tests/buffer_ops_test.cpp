// Clear, store, composite, swap and HSV-scale effects over whole buffers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/effect_kind.h"
#include "engine/vyx.h"
#include "library_fixture.h"

namespace {

// These effect ids are passed to FindEffectKind, and the library test below adds effects by the
// same numbers.
enum : int32_t { kClear = 8, kStore = 12, kComposite = 15, kHsvScale = 32, kCompositeOntoLayer = 33, kSwap = 34 };

class BufferOps : public ::testing::Test {
protected:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 3;
    static constexpr int kLayers = 2;

    // The engine is built by hand with its lookup tables. bufferCount is set before
    // AllocateBuffers, and the tests then use layers[0] and layers[1].
    void SetUp() override {
        e = std::make_unique<vyx::Engine>();
        vyx::BuildLookupTables(e->tables);
        e->bufferCount = kLayers;
        ASSERT_TRUE(vyx::AllocateBuffers(*e, kWidth, kHeight));
    }

    // Record returns the default words of an effect kind; the tests then overwrite single words by
    // index.
    static vyx::Record Record(int32_t id) { return vyx::DefaultRecord(*vyx::FindEffectKind(id)); }

    // Rows here are packed at kWidth * 4 bytes.
    uint8_t* At(uint8_t* buffer, int x, int y) { return buffer + y * kWidth * 4 + x * 4; }
    std::vector<uint8_t> Image(const uint8_t* buffer) { return {buffer, buffer + kWidth * kHeight * 4}; }

    // A varied image with every fourth byte set, from a small hash.
    void Paint(uint8_t* buffer, uint32_t salt) {
        // The salt is mixed into the starting state so each buffer gets a different image. Each
        // byte takes bits 16 to 23 of a linear congruential step.
        uint32_t x = salt * 2654435761u + 1;
        for (int i = 0; i < kWidth * kHeight * 4; ++i) {
            x = x * 1103515245u + 12345u;
            buffer[i] = static_cast<uint8_t>(x >> 16);
        }
    }

    // SameColours compares only the first three bytes of each pixel, because composite is checked
    // on colours alone.
    static bool SameColours(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        for (size_t i = 0; i < a.size(); i += 4) {
            if (std::memcmp(&a[i], &b[i], 3) != 0) return false;
        }
        return true;
    }

    std::unique_ptr<vyx::Engine> e;
};

TEST_F(BufferOps, ClearZeroesTheCanvasOnly) {
    Paint(e->canvas, 1);
    Paint(e->layers[0], 2);
    auto layer = Image(e->layers[0]);
    auto clear = Record(kClear);
    vyx::RunEffect(*e, clear, false);
    // Clear zeroes every canvas byte, the fourth included, and leaves the layers alone.
    EXPECT_EQ(Image(e->canvas), std::vector<uint8_t>(kWidth * kHeight * 4, 0));
    EXPECT_EQ(Image(e->layers[0]), layer);
}

TEST_F(BufferOps, StoreClearCompositeRestoresTheImage) {
    Paint(e->canvas, 3);
    auto original = Image(e->canvas);
    auto store = Record(kStore), clear = Record(kClear), composite = Record(kComposite);
    // Word 3 of store selects the layer to store into, and word 7 of composite selects its source
    // layer; both pick layer 1 here.
    store[3] = 1;
    composite[7] = 1;
    vyx::RunEffect(*e, store, false);
    EXPECT_EQ(Image(e->layers[1]), original);
    vyx::RunEffect(*e, clear, false);
    vyx::RunEffect(*e, composite, false);
    EXPECT_TRUE(SameColours(Image(e->canvas), original));
}

TEST_F(BufferOps, CompositeClampsOffsetsAndWritesThemBack) {
    for (int32_t id : {kComposite, kCompositeOntoLayer}) {
        auto r = Record(id);
        // Words 4 and 5 are the x and y offsets. 10000 clamps to 99 and INT32_MIN clamps to 1 - 3
        // = -2, and the clamped values are written back into the record.
        r[4] = 10000;
        r[5] = INT32_MIN;
        vyx::RunEffect(*e, r, false);
        EXPECT_EQ(r[4], kWidth - 1) << id;
        EXPECT_EQ(r[5], 1 - kHeight) << id;
    }
}

TEST_F(BufferOps, CompositeCanvasOntoLayerShiftsIntoTheLayer) {
    Paint(e->canvas, 4);
    Paint(e->layers[0], 5);
    auto canvas = Image(e->canvas);
    auto layerBefore = Image(e->layers[0]);
    auto r = Record(kCompositeOntoLayer);
    r[4] = 3;   // x offset
    r[5] = -1;  // y offset
    r[6] = 12;  // normal
    vyx::RunEffect(*e, r, true);
    EXPECT_EQ(Image(e->canvas), canvas);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Layer pixel (x, y) takes the canvas colour from ((x + 3) mod w, (y - 1) mod h). For
            // example, (98, 0) reads canvas pixel (1, 2).
            int sx = (x + 3) % kWidth, sy = (y - 1 + kHeight) % kHeight;
            const uint8_t* l = At(e->layers[0], x, y);
            ASSERT_EQ(0, std::memcmp(l, &canvas[(sy * kWidth + sx) * 4], 3)) << x << "," << y;
            // The layer's fourth byte is kept, and the canvas is not changed.
            ASSERT_EQ(l[3], layerBefore[(y * kWidth + x) * 4 + 3]);
        }
    }
}

TEST_F(BufferOps, SwapExchangesAndTwiceIsIdentity) {
    Paint(e->canvas, 6);
    Paint(e->layers[1], 7);
    auto canvas = Image(e->canvas), layer = Image(e->layers[1]);
    auto swap = Record(kSwap);
    // Word 3 picks layer 1. The whole buffers are exchanged, fourth bytes included.
    swap[3] = 1;
    vyx::RunEffect(*e, swap, false);
    EXPECT_EQ(Image(e->canvas), layer);
    EXPECT_EQ(Image(e->layers[1]), canvas);
    vyx::RunEffect(*e, swap, false);
    EXPECT_EQ(Image(e->canvas), canvas);
    EXPECT_EQ(Image(e->layers[1]), layer);
}

TEST_F(BufferOps, LayerIndexOutsideTheBuffersChangesNothing) {
    // Slot 2 lies inside a raised buffer count but was never allocated.
    e->bufferCount = kLayers + 1;
    struct Case { int32_t id; int layerWord; };
    // The layer word sits at index 3 for store and swap and at index 7 for both composites.
    const Case effects[] = {{kStore, 3}, {kComposite, 7}, {kCompositeOntoLayer, 7}, {kSwap, 3}};
    for (const Case& c : effects) {
        // The values tried cover negatives, the count itself, the allocated-less slot 2, values
        // past a byte, and the int32 extremes.
        for (int32_t k : {-1, kLayers, kLayers + 1, 255, 256, INT32_MIN, INT32_MAX}) {
            Paint(e->canvas, 8);
            Paint(e->layers[0], 9);
            Paint(e->layers[1], 10);
            auto canvas = Image(e->canvas), l0 = Image(e->layers[0]), l1 = Image(e->layers[1]);
            auto r = Record(c.id);
            r[c.layerWord] = k;
            // For the composites, an out-of-range x offset is also set. The record must come back
            // unchanged, so no clamped offset may be written back when the layer is skipped.
            if (c.layerWord == 7) r[4] = 10000;
            auto words = r;
            vyx::RunEffect(*e, r, false);
            EXPECT_EQ(r, words) << "effect " << c.id << " layer " << k;
            EXPECT_EQ(Image(e->canvas), canvas) << "effect " << c.id << " layer " << k;
            EXPECT_EQ(Image(e->layers[0]), l0);
            EXPECT_EQ(Image(e->layers[1]), l1);
        }
    }
}

TEST_F(BufferOps, HsvScaleDefaultsKeepEveryPixelClose) {
    Paint(e->canvas, 11);
    At(e->canvas, 0, 0)[0] = 255, At(e->canvas, 0, 0)[1] = 0, At(e->canvas, 0, 0)[2] = 0;
    auto before = Image(e->canvas);
    auto r = Record(kHsvScale);
    vyx::RunEffect(*e, r, false);
    auto after = Image(e->canvas);
    for (size_t i = 0; i < after.size(); ++i) {
        if (i % 4 == 3) {
            ASSERT_EQ(after[i], before[i]);  // fourth byte untouched
        } else {
            ASSERT_NEAR(after[i], before[i], 1) << i;
        }
    }
    // The pixel set to 255, 0, 0 comes back exactly.
    EXPECT_EQ(0, std::memcmp(At(e->canvas, 0, 0), "\xFF\0\0", 3));
}

// 1 - f is formed in double from the stored single f: in single precision
// the green byte of this pixel would come out one higher.
TEST_F(BufferOps, HsvScaleRoundTripUsesDoubleArithmeticOnStoredSingles) {
    uint8_t* p = At(e->canvas, 0, 0);
    // Under the default scales this round trip lowers green and red by one and keeps blue.
    p[0] = 227, p[1] = 123, p[2] = 71;
    auto r = Record(kHsvScale);
    vyx::RunEffect(*e, r, false);
    EXPECT_EQ(p[0], 227);
    EXPECT_EQ(p[1], 122);
    EXPECT_EQ(p[2], 70);
}

TEST_F(BufferOps, HsvScaleWithoutSaturationGreysAtTheSameValue) {
    Paint(e->canvas, 12);
    auto before = Image(e->canvas);
    auto r = Record(kHsvScale);
    // Word 4 is the saturation scale. At 0, every pixel becomes grey at its largest byte, which is
    // its HSV value.
    r[4] = 0;
    vyx::RunEffect(*e, r, false);
    auto after = Image(e->canvas);
    for (size_t i = 0; i < after.size(); i += 4) {
        uint8_t v = std::max({before[i], before[i + 1], before[i + 2]});
        ASSERT_EQ(after[i], v);
        ASSERT_EQ(after[i + 1], v);
        ASSERT_EQ(after[i + 2], v);
        ASSERT_EQ(after[i + 3], before[i + 3]);
    }
}

TEST_F(BufferOps, HsvScaleWithoutValueBlackens) {
    Paint(e->canvas, 13);
    auto r = Record(kHsvScale);
    // Word 5 is the value scale; at 0 every colour byte becomes 0.
    r[5] = 0;
    vyx::RunEffect(*e, r, false);
    auto after = Image(e->canvas);
    for (size_t i = 0; i < after.size(); i += 4) ASSERT_EQ(0, std::memcmp(&after[i], "\0\0\0", 3)) << i;
}

TEST_F(BufferOps, HsvScaleDoublingTheHue) {
    // Hues (with c0 = blue in the red role): 0, 60, 120 double; 180, 240 and beyond keep.
    struct Case { uint8_t in[3], out[3]; };
    const Case cases[] = {
        {{255, 0, 0}, {255, 0, 0}},      // 0 -> 0
        {{255, 255, 0}, {0, 255, 0}},    // 60 -> 120
        {{0, 255, 0}, {0, 0, 255}},      // 120 -> 240
        {{0, 255, 255}, {0, 255, 255}},  // 180 -> 360: kept
        {{0, 0, 255}, {0, 0, 255}},      // 240: kept
        {{90, 90, 90}, {90, 90, 90}},    // grey: only the value, scaled by 1
    };
    for (int i = 0; i < 6; ++i) std::memcpy(At(e->canvas, i, 0), cases[i].in, 3);
    auto r = Record(kHsvScale);
    // Word 3 at 360 doubles the hue of the six pixels written into row 0.
    r[3] = 360;
    vyx::RunEffect(*e, r, false);
    for (int i = 0; i < 6; ++i) {
        const uint8_t* p = At(e->canvas, i, 0);
        EXPECT_EQ(0, std::memcmp(p, cases[i].out, 3))
            << i << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
}

TEST_F(BufferOps, DisabledRecordsDoNothing) {
    Paint(e->canvas, 15);
    auto canvas = Image(e->canvas);
    for (int32_t id : {kClear, kHsvScale, kSwap}) {
        auto r = Record(id);
        // Word 2 set to 1 disables the record. Zeroing word 5 as well would blacken the image if
        // the HSV record still ran, and 5 % r.size() keeps the index inside shorter records.
        r[2] = 1;
        r[5 % r.size()] = 0;
        vyx::RunEffect(*e, r, false);
        EXPECT_EQ(Image(e->canvas), canvas) << id;
    }
}

// Through the library interface, on a caller's image.
using BufferOpsLibrary = vyxtest::LibraryTest;

TEST_F(BufferOpsLibrary, StoreClearCompositeAndSwapsKeepTheImage) {
    const int w = 16, h = 8;
    std::vector<uint32_t> image(w * h), result;
    // Every input pixel has its top byte set, so the check below shows the run returns it as zero.
    for (int i = 0; i < w * h; ++i) image[i] = 0xFF000000u | (i * 2654435761u >> 8);
    // Store, clear, composite and two swaps that cancel each other. The sixth effect, at index 5,
    // is a second composite whose return value is not checked.
    for (int32_t id : {12, 8, 15, 34, 34}) ASSERT_EQ(VYX_AddEffect(id, 0), 1);
    VYX_AddEffect(15, 0);
    VYX_SetEffectValue(5, 4, 10000);
    VYX_SetEffectValue(5, 7, 3);  // no layer 3: skipped, word kept
    result = image;
    ASSERT_EQ(VYX_ExecuteScriptOnImage(result.data(), w, h), 1);
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(result[i], image[i] & 0x00FFFFFFu) << i;
    // The composite was skipped, so its x offset keeps the 10000 it was given.
    EXPECT_EQ(VYX_GetEffectValue(5, 4), 10000);

    VYX_SetEffectValue(5, 7, 0);
    result = image;
    ASSERT_EQ(VYX_ExecuteScriptOnImage(result.data(), w, h), 1);
    // With a valid layer 0 the same offset is clamped to w - 1 = 15 and written back.
    EXPECT_EQ(VYX_GetEffectValue(5, 4), w - 1);
}

TEST_F(BufferOpsLibrary, HsvScaleToBlackInARenderedScript) {
    ASSERT_EQ(VYX_AddEffect(32, 0), 1);
    VYX_SetEffectValue(0, 5, 0);
    ASSERT_EQ(VYX_InitBuffers_WH(8, 4), 1);
    std::vector<uint32_t> out(8 * 4, 0xDEADBEEF);
    VYX_ExecuteScript(out.data());
    // Every output word is overwritten with 0, top byte included, so none of the fill value
    // survives.
    for (uint32_t p : out) EXPECT_EQ(p, 0u);
}

}  // namespace
