// The strip-parallel PNG writer: every file decodes, through spng's own
// decoder and its checksums, to exactly the pixels written, whatever the
// shape of the strips and the level.
#include <gtest/gtest.h>
#include <spng.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "png_writer.h"

namespace {

using vyx::tool::Image;
using vyx::tool::PngLevel;

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Blue, green, red as the engine stores them; the fourth byte is ignored.
std::vector<uint8_t> DecodedAsStored(const std::vector<uint8_t>& png, int32_t& width, int32_t& height) {
    const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
    spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_set_png_buffer(ctx.get(), png.data(), png.size());
    spng_ihdr ihdr{};
    EXPECT_EQ(spng_get_ihdr(ctx.get(), &ihdr), 0);
    width = static_cast<int32_t>(ihdr.width);
    height = static_cast<int32_t>(ihdr.height);
    size_t bytes = 0;
    EXPECT_EQ(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &bytes), 0);
    std::vector<uint8_t> rgb(bytes);
    EXPECT_EQ(spng_decode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0), 0);
    std::vector<uint8_t> stored(rgb.size() / 3 * 4, 0);
    for (size_t i = 0, o = 0; i < rgb.size(); i += 3, o += 4) {
        stored[o] = rgb[i + 2];
        stored[o + 1] = rgb[i + 1];
        stored[o + 2] = rgb[i];
    }
    return stored;
}

// Noise in one half (the filters lose) and gradients in the other (they
// win), so every filter is chosen somewhere; the first `noiseRows` rows
// noise alone and the last `flatRows` one colour, so that strips with runs
// and strips without are coded in different ways; fourth bytes set, to be
// left out.
Image Picture(int32_t width, int32_t height, int32_t noiseRows, int32_t flatRows) {
    Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    uint32_t state = 12345;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * width + x) * 4];
            state = state * 1664525u + 1013904223u;
            const bool noisy = y < noiseRows || (x + y) % 7 < 3;
            if (y >= height - flatRows) {
                p[0] = 40, p[1] = 90, p[2] = 200, p[3] = 0xA5;
                continue;
            }
            p[0] = noisy ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>(x * 3 + y);
            p[1] = noisy ? static_cast<uint8_t>(state >> 16) : static_cast<uint8_t>(y * 5);
            p[2] = noisy ? static_cast<uint8_t>(state >> 8) : static_cast<uint8_t>(x + 2 * y);
            p[3] = 0xA5;
        }
    }
    return image;
}

TEST(PngWriter, DecodesToThePixelsWrittenAtEveryStripShapeAndLevel) {
    struct Case {
        int32_t width, height, noiseRows, flatRows;
    };
    // One pixel; one strip; rows split over several strips with a short last
    // one, all alike or noise alone, then mixed, then one colour; one row
    // wider than a strip; a column of a single strip's rows.
    const Case cases[] = {{1, 1, 0, 0},      {257, 3, 0, 0},   {1000, 800, 0, 0}, {1000, 800, 400, 300},
                          {400000, 3, 0, 0}, {1, 70000, 0, 0}};
    for (const Case& c : cases) {
        const Image image = Picture(c.width, c.height, c.noiseRows, c.flatRows);
        for (const PngLevel level : {PngLevel::kFast, PngLevel::kDefault, PngLevel::kSmall}) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.noiseRows << " rows of noise, " << c.flatRows << " flat, level " << static_cast<int>(level));
            std::vector<uint8_t> png;
            std::string error;
            ASSERT_TRUE(vyx::tool::EncodePngStrips(image, level, png, error)) << error;
            int32_t width = 0, height = 0;
            std::vector<uint8_t> decoded = DecodedAsStored(png, width, height);
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
            std::vector<uint8_t> expected = image.pixels;
            for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 0;
            EXPECT_TRUE(decoded == expected);
        }
    }
}

TEST(PngWriter, StopsWhenItsOutputFails) {
    // Refused at the signature, in the first strip, halfway through the
    // strips and at the last byte: the writer returns, with no reason of its
    // own (the output knows why), having offered nothing after the refusal.
    const Image image = Picture(1000, 800, 0, 0);
    std::vector<uint8_t> whole;
    std::string wholeError;
    ASSERT_TRUE(vyx::tool::EncodePngStrips(image, PngLevel::kDefault, whole, wholeError));
    for (const size_t room : {size_t{0}, size_t{100}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(room);
        size_t taken = 0;
        bool refused = false, offeredAfter = false;
        const vyx::tool::ByteSink sink = [&](std::span<const uint8_t> bytes) {
            offeredAfter = offeredAfter || refused;
            if (taken + bytes.size() > room) return refused = true, false;
            taken += bytes.size();
            return true;
        };
        std::string error;
        EXPECT_FALSE(vyx::tool::WritePng({image.pixels.data(), image.width, image.height}, PngLevel::kDefault, sink,
                                         error));
        EXPECT_TRUE(refused);
        EXPECT_FALSE(offeredAfter);
        EXPECT_EQ(error, "");
    }
}

}  // namespace
