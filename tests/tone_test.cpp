// Tone filters 9, 10, 28, 29 and 31: the byte tables they map through,
// which bytes of a pixel each one touches, and hostile words.
#include <climits>
#include <functional>

#include "effect_test_support.h"

namespace {

using effecttest::RecordOf;
using Words = std::vector<std::pair<int, int32_t>>;

class ToneFilters : public ::testing::Test {
protected:
    // 16 x 16 pixels: pixel j has every byte equal to j, so each byte value
    // appears once in every byte position.
    void SetUp() override {
        e = effecttest::MakeEngine(16, 16);
        for (uint32_t j = 0; j < 256; ++j) Pixel(j) = j * 0x01010101u;
    }

    uint32_t& Pixel(uint32_t j) { return reinterpret_cast<uint32_t*>(e->canvas)[j]; }
    uint8_t Byte(uint32_t j, int b) { return static_cast<uint8_t>(Pixel(j) >> (8 * b)); }

    void Apply(int32_t id, Words words = {}) {
        record = RecordOf(id, std::move(words));
        vyx::RunEffect(*e, record, false);
    }

    // Every byte of every pixel went through `table`.
    void ExpectAllBytesMapped(const std::function<int(int)>& table) {
        for (uint32_t j = 0; j < 256; ++j) {
            for (int b = 0; b < 4; ++b) ASSERT_EQ(Byte(j, b), table(j)) << "byte " << b << " of value " << j;
        }
    }

    std::unique_ptr<vyx::Engine> e;
    vyx::Record record;
};

TEST_F(ToneFilters, GammaOfOneIsTheIdentity) {
    // The power in double alone would give 32 for 33.
    Apply(9, {{3, 100}});
    ExpectAllBytesMapped([](int i) { return i; });
}

TEST_F(ToneFilters, GammaFollowsThePowerInDouble) {
    struct Case {
        int32_t word;
        std::vector<std::pair<int, int>> pins;  // byte value, result
    };
    const Case cases[] = {
        {200, {{128, 64}, {0, 0}, {255, 255}}},
        {50, {{1, 15}, {255, 255}}},
        {150, {{100, 62}}},
        {220, {{200, 149}}},
        // Just above 1: no longer the identity, 33 drops to 32.
        {101, {{33, 32}, {255, 255}}},
    };
    for (const Case& c : cases) {
        SetUp();
        Apply(9, {{3, c.word}});
        for (auto [in, out] : c.pins) EXPECT_EQ(Byte(in, 3), out) << "word " << c.word << " value " << in;
    }
}

TEST_F(ToneFilters, GammaExtremeExponents) {
    // -1 is read unsigned: an exponent of 42,949,672.95 keeps only 255.
    Apply(9, {{3, -1}});
    ExpectAllBytesMapped([](int i) { return i == 255 ? 255 : 0; });
    SetUp();
    // Exponent 0: every entry is 255, 0 included.
    Apply(9, {{3, 0}});
    ExpectAllBytesMapped([](int) { return 255; });
}

TEST_F(ToneFilters, ContrastTables) {
    struct Case {
        int32_t word;
        std::vector<std::pair<int, int>> pins;
    };
    const Case cases[] = {
        {100, {{0, 0}, {77, 77}, {255, 255}}},
        {200, {{192, 255}, {64, 0}, {128, 128}, {129, 130}}},
        // Arithmetic shift: products below zero round toward minus infinity.
        {50, {{127, 127}, {1, 64}, {255, 191}}},
        {-100, {{0, 255}, {255, 1}, {128, 128}}},
        // Huge gains saturate instead of wrapping.
        {INT_MAX, {{127, 0}, {128, 128}, {129, 255}}},
        {INT_MIN, {{127, 255}, {129, 0}}},
    };
    for (const Case& c : cases) {
        SetUp();
        Apply(31, {{3, c.word}});
        for (auto [in, out] : c.pins) {
            for (int b = 0; b < 4; ++b) EXPECT_EQ(Byte(in, b), out) << "word " << c.word << " value " << in;
        }
    }
    SetUp();
    Apply(31, {{3, 0}});
    ExpectAllBytesMapped([](int) { return 128; });
}

TEST_F(ToneFilters, InvertTwiceRestoresEveryByte) {
    Apply(29);
    ExpectAllBytesMapped([](int i) { return 255 - i; });
    Apply(29);
    ExpectAllBytesMapped([](int i) { return i; });
}

TEST_F(ToneFilters, ChannelGainsMapRedGreenBlueAndKeepTheFourthByte) {
    struct Case {
        Words words;  // red, green, blue percent
        std::function<int(int)> red, green, blue;
    };
    const auto same = [](int i) { return i; };
    const Case cases[] = {
        {{}, same, same, same},
        {{{3, 0}}, [](int) { return 0; }, same, same},
        {{{3, 200}, {4, 50}, {5, -30}},
         [](int i) { return std::min(255, i * 512 >> 8); }, [](int i) { return i * 128 >> 8; }, [](int) { return 0; }},
        // 1 % is a gain of 2 (trunc 2.56).
        {{{5, 1}, {4, INT_MAX}, {3, INT_MIN}},
         [](int) { return 0; }, [](int i) { return i == 0 ? 0 : 255; }, [](int i) { return i * 2 >> 8; }},
    };
    for (const Case& c : cases) {
        SetUp();
        Apply(10, c.words);
        for (uint32_t j = 0; j < 256; ++j) {
            ASSERT_EQ(Byte(j, 0), c.blue(j)) << j;
            ASSERT_EQ(Byte(j, 1), c.green(j)) << j;
            ASSERT_EQ(Byte(j, 2), c.red(j)) << j;
            ASSERT_EQ(Byte(j, 3), j);
        }
    }
}

TEST_F(ToneFilters, TintedGreyscale) {
    // Grey of pixel j, whose bytes are all j.
    const auto grey = [this](int j) {
        const vyx::LookupTables& t = e->tables;
        return t.greyBlue[j] + t.greyGreen[j] + t.greyRed[j];
    };
    struct Case {
        Words words;
        std::function<int(int)> red, green, blue;  // of the grey value
    };
    const auto plain = [](int g) { return g; };
    const Case cases[] = {
        {{}, plain, plain, plain},
        {{{3, 512}, {4, 512}, {5, 512}}, [](int g) { return std::min(255, 2 * g); },
         [](int g) { return g >= 128 ? 255 : 2 * g; }, [](int g) { return std::min(255, g * 2); }},
        {{{3, 256}, {4, 200}, {5, 128}}, plain, [](int g) { return g * 200 / 256; }, [](int g) { return g / 2; }},
        // Negative factors count as 0; huge ones saturate.
        {{{3, -1}, {4, INT_MIN}, {5, INT_MAX}}, [](int) { return 0; }, [](int) { return 0; },
         [](int g) { return g == 0 ? 0 : 255; }},
    };
    for (const Case& c : cases) {
        SetUp();
        Apply(28, c.words);
        for (uint32_t j = 0; j < 256; ++j) {
            ASSERT_EQ(Byte(j, 0), c.blue(grey(j))) << j;
            ASSERT_EQ(Byte(j, 1), c.green(grey(j))) << j;
            ASSERT_EQ(Byte(j, 2), c.red(grey(j))) << j;
            ASSERT_EQ(Byte(j, 3), j);
        }
    }
    // White is grey 254; with factor 512 the channel is 255 from grey 128 on.
    EXPECT_EQ(grey(255), 254);
}

}  // namespace
