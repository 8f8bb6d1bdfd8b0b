// Neighbourhood filters 19, 25, 26 and 27: each against a plain per-pixel
// reading with its edge rule, and the shapes dilate and erode make.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "effect_test_support.h"
#include "effects/common.h"

namespace {

using effecttest::RecordOf;
using Words = std::vector<std::pair<int, int32_t>>;

// Steps a linear congruential generator once per byte and stores the top 8 bits of its state. This
// fills every byte, the fourth byte of each pixel included, so the same seed always gives the same
// canvas.
void FillRandom(vyx::Engine& e, uint32_t seed) {
    uint32_t x = seed;
    for (uint32_t i = 0; i < e.imageBytes; ++i) {
        x = x * 1664525u + 1013904223u;
        e.canvas[i] = static_cast<uint8_t>(x >> 24);
    }
}

// Returns a reference to the 32-bit pixel in row y, so tests can both set and read canvas pixels.
uint32_t& PixelAt(vyx::Engine& e, int x, int y) { return e.pixelRow(e.canvas, y)[x]; }

// The straightforward fetches, one coordinate step at a time.
struct Fetch {
    // Holds only a reference, so the vector must outlive the Fetch; Expected keeps its own copy
    // alive for the whole loop.
    const std::vector<uint32_t>& image;
    int w, h;
    bool wrap;
    // Wrapping steps by one width or height at a time, so offsets several sizes away still land:
    // with w = 7, x = -9 becomes -2 and then 5. Without wrapping, the same x clamps to 0.
    uint32_t operator()(int64_t x, int64_t y) const {
        if (wrap) {
            while (x < 0) x += w;
            while (y < 0) y += h;
            while (x >= w) x -= w;
            while (y >= h) y -= h;
        } else {
            x = std::clamp<int64_t>(x, 0, w - 1);
            y = std::clamp<int64_t>(y, 0, h - 1);
        }
        // Masks off the fourth byte, so rules only ever see the three colour channels.
        return image[y * w + x] & 0xFFFFFF;
    }
};

// Channel c is byte c counted from the low end: Ch(0x00FFA010, 1) is 0xA0, which is 160.
int Ch(uint32_t pixel, int c) { return (pixel >> (8 * c)) & 255; }

using ChannelRule = std::function<int(const Fetch&, int x, int y, int c)>;

// The canvas a per-channel rule gives over a copy of the canvas; the fourth byte stays.
std::vector<uint32_t> Expected(vyx::Engine& e, bool wrap, const ChannelRule& rule) {
    // The rule reads from a snapshot taken before any output is written. Otherwise pixels already
    // rewritten would feed their neighbours' results.
    const uint32_t* canvas = e.pixelRow(e.canvas, 0);
    std::vector<uint32_t> copy(canvas, canvas + e.pixelCount);
    const Fetch f{copy, e.width, e.height, wrap};
    std::vector<uint32_t> out(copy);
    for (int y = 0; y < e.height; ++y) {
        for (int x = 0; x < e.width; ++x) {
            uint32_t& o = out[y * e.width + x];
            // Keeps the fourth byte of the original pixel and clears the colour bytes, which the
            // rule then ORs in. Each rule result must lie in 0..255 to stay inside its byte.
            o &= 0xFF000000;
            for (int c = 0; c < 3; ++c) o |= static_cast<uint32_t>(rule(f, x, y, c)) << (8 * c);
        }
    }
    return out;
}

// A snapshot of all pixelCount pixels, used for comparing whole canvases.
std::vector<uint32_t> Canvas(vyx::Engine& e) {
    const uint32_t* canvas = e.pixelRow(e.canvas, 0);
    return {canvas, canvas + e.pixelCount};
}

ChannelRule EdgeBrightenRule(int32_t gain, int32_t dx, int32_t dy) {
    // The gain is scaled in double and then rounded to float. For gain 25 this gives k = 2.5, and
    // INT_MAX times 0.1 stays representable.
    const float k = static_cast<float>(gain * static_cast<double>(0.1f));
    return [=](const Fetch& f, int x, int y, int c) {
        const int p = Ch(f(x, y), c), q = Ch(f(x + dx, y + dy), c);
        // A black pixel next to a white one gives 255 × 2.5 + 0 = 637.5, which truncates to 637
        // and clamps to 255. With gain -7 (k ≈ -0.7), a difference of 100 and p = 50 give -20,
        // which clamps to 0.
        return static_cast<int>(std::clamp(std::trunc(std::abs(p - q) * static_cast<double>(k) + p), 0.0, 255.0));
    };
}

ChannelRule EmbossRule(const vyx::Engine& e, int32_t level, int32_t strength, int32_t d) {
    // Captures the engine by reference for its overlay table, so the engine must outlive the
    // returned rule.
    return [&e, level, strength, d](const Fetch& f, int x, int y, int c) {
        const int p = Ch(f(x + int64_t{d}, y + int64_t{d}), c), q = Ch(f(x, y), c);
        // The difference from the diagonal neighbour at (x + d, y + d) is scaled by strength,
        // offset by level and clamped to 0..255. It is then used as the first index of overlay,
        // with the pixel's own channel as the second.
        const int64_t v = std::clamp<int64_t>(int64_t{p - q} * strength + level, 0, 255);
        return static_cast<int>(e.tables.overlay[v][q]);
    };
}

ChannelRule SpreadRule(bool dilate) {
    // Takes the maximum (dilate) or minimum (erode) over the pixel and its four edge neighbours,
    // per channel. For example, v = 10 with neighbours 30 and 5 gives 30 or 5. Without wrapping,
    // an off-image neighbour clamps back to the pixel itself.
    return [dilate](const Fetch& f, int x, int y, int c) {
        int v = Ch(f(x, y), c);
        for (uint32_t n : {f(x + 1, y), f(x, y + 1), f(x - 1, y), f(x, y - 1)}) {
            v = dilate ? std::max(v, Ch(n, c)) : std::min(v, Ch(n, c));
        }
        return v;
    };
}

struct Size {
    int w, h;
};
// Single rows and columns, and sizes where no pixel is far from an edge.
constexpr Size kSizes[] = {{1, 1}, {1, 5}, {6, 1}, {2, 2}, {2, 3}, {7, 5}, {33, 17}};

// Each case pairs an effect id and its words with a factory for the rule. The factory takes the
// engine because the edge offsets depend on the image size and emboss reads the engine's tables.
TEST(NeighbourhoodFilters, MatchThePlainReadingOnEverySizeAndEdgeRule) {
    struct Case {
        int32_t id;
        Words words;
        std::function<ChannelRule(const vyx::Engine&)> rule;
    };
    const auto edge = [](int32_t gain, int32_t dx, int32_t dy) {
        return Case{19, {{3, gain}, {4, dx}, {5, dy}},
                    [=](const vyx::Engine& e) {
                        // The offsets are capped at the last column and row, matching the values
                        // the effect writes back. On a 6-wide image, dx = 40 becomes 5.
                        return EdgeBrightenRule(gain, std::min(dx, e.width - 1), std::min(dy, e.height - 1));
                    }};
    };
    const auto emboss = [](int32_t level, int32_t strength, int32_t d) {
        // The emboss distance d is not capped, so the rule relies on Fetch to clamp or wrap even d
        // = -41 on the 33-wide image.
        return Case{27, {{3, level}, {4, strength}, {5, d}},
                    [=](const vyx::Engine& e) { return EmbossRule(e, level, strength, d); }};
    };
    std::vector<Case> cases = {
        edge(25, 1, 0),        edge(25, 3, 2),       edge(13, 1, 1),     edge(-7, 40, 40), edge(1000, 0, 1),
        edge(3, 5, 0),         edge(INT_MAX, 1, 1),  edge(INT_MIN, 2, 0), edge(1, 1, 1),   edge(-1, 0, 1),
        edge(7, 1, 0),         emboss(128, 1, 1),    emboss(100, 3, -2), emboss(0, -5, 7), emboss(128, 1, 40),
        emboss(90, 2, -41),    emboss(200, -1, 0),
        {25, {}, [](const vyx::Engine&) { return SpreadRule(true); }},
        {26, {}, [](const vyx::Engine&) { return SpreadRule(false); }},
    };
    // And words drawn at random over ranges a script might use.
    uint32_t draw = 12345;
    // Uses the same generator step as FillRandom, taking bits 8 and up modulo n to give 0..n-1. So
    // below(2001) - 1000 yields a gain in -1000..1000, and below(81) - 40 a distance in -40..40.
    const auto below = [&draw](int32_t n) {
        draw = draw * 1664525u + 1013904223u;
        return static_cast<int32_t>((draw >> 8) % static_cast<uint32_t>(n));
    };
    // Adds 48 drawn cases after the fixed ones, always the same 48 because draw starts at 12345.
    for (int i = 0; i < 24; ++i) {
        cases.push_back(edge(below(2001) - 1000, below(40), below(20)));
        cases.push_back(emboss(below(512) - 128, below(21) - 10, below(81) - 40));
    }
    // The seed advances once per run, so each size, case and wrap setting gets its own
    // reproducible canvas.
    uint32_t seed = 1;
    for (const Size size : kSizes) {
        auto e = effecttest::MakeEngine(size.w, size.h);
        for (const Case& c : cases) {
            for (bool wrap : {false, true}) {
                SCOPED_TRACE(testing::Message() << "id " << c.id << " size " << size.w << "x" << size.h << " wrap "
                                                << wrap << " case " << (&c - cases.data()));
                FillRandom(*e, ++seed);
                // The expectation is built before RunEffect, because RunEffect overwrites the
                // canvas in place.
                const std::vector<uint32_t> expected = Expected(*e, wrap, c.rule(*e));
                vyx::Record record = RecordOf(c.id, c.words);
                vyx::RunEffect(*e, record, wrap);
                EXPECT_EQ(Canvas(*e), expected);
            }
        }
    }
}

TEST(NeighbourhoodFilters, EdgeBrightenPinnedCases) {
    auto e = effecttest::MakeEngine(4, 1);
    // With no words, the offsets are 0, so each pixel compares with itself: |p - q| = 0 and p
    // comes back unchanged.
    vyx::Record record = RecordOf(19);
    // Defaults: offsets 0, nothing changes.
    FillRandom(*e, 7);
    const std::vector<uint32_t> before = Canvas(*e);
    vyx::RunEffect(*e, record, false);
    EXPECT_EQ(Canvas(*e), before);

    // Gain 2.5 to the right neighbour: black left of white becomes white,
    // white with a black neighbour stays white.
    PixelAt(*e, 0, 0) = 0x11000000;
    PixelAt(*e, 1, 0) = 0x00FFFFFF;
    PixelAt(*e, 2, 0) = 0x00000000;
    PixelAt(*e, 3, 0) = 0x00000000;
    // Sets dx = 1. Pixel 0 gives 0 + 255 × 2.5, which clamps to 255. Pixel 1 gives 255 + 637.5,
    // also 255. Pixel 2 gives 0 + 0 × 2.5 = 0.
    record = RecordOf(19, {{4, 1}});
    vyx::RunEffect(*e, record, false);
    EXPECT_EQ(PixelAt(*e, 0, 0), 0x11FFFFFFu);
    EXPECT_EQ(PixelAt(*e, 1, 0), 0x00FFFFFFu);
    EXPECT_EQ(PixelAt(*e, 2, 0), 0u);
}

TEST(NeighbourhoodFilters, EdgeBrightenOffsetsAreClampedAndWrittenBack) {
    auto e = effecttest::MakeEngine(5, 3);
    // On a 5 × 3 image, the requested dx = -1 and dy = 9 are expected back as 4 and 2.
    vyx::Record record = RecordOf(19, {{4, -1}, {5, 9}});
    vyx::RunEffect(*e, record, false);
    EXPECT_EQ(record[4], 4);
    EXPECT_EQ(record[5], 2);
}

TEST(NeighbourhoodFilters, DilateMakesACrossThatErodeTakesBack) {
    struct Case {
        int x, y;
        bool wrap;
        std::set<effecttest::Pixel> cross;
    };
    // The cases are an interior pixel; a corner without wrapping, whose off-image arms clamp onto
    // itself; a corner with wrapping, reaching column 6 and row 4; and the far corner wrapping to
    // column 0 and row 0.
    const Case cases[] = {
        {3, 2, false, {{3, 2}, {4, 2}, {2, 2}, {3, 3}, {3, 1}}},
        {0, 0, false, {{0, 0}, {1, 0}, {0, 1}}},
        {0, 0, true, {{0, 0}, {1, 0}, {0, 1}, {6, 0}, {0, 4}}},
        {6, 4, true, {{6, 4}, {0, 4}, {6, 0}, {5, 4}, {6, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " wrap " << c.wrap);
        auto e = effecttest::MakeEngine(7, 5);
        PixelAt(*e, c.x, c.y) = 0x00FFFFFF;
        vyx::Record dilate = RecordOf(25);
        vyx::RunEffect(*e, dilate, c.wrap);
        EXPECT_EQ(effecttest::Lit(*e, e->canvas), c.cross);
        for (auto [x, y] : c.cross) EXPECT_EQ(PixelAt(*e, x, y), 0x00FFFFFFu);
        vyx::Record erode = RecordOf(26);
        // Erosion keeps only the centre: each arm has a black neighbour outside the cross, while
        // all of the centre's neighbours are lit.
        vyx::RunEffect(*e, erode, c.wrap);
        EXPECT_EQ(effecttest::Lit(*e, e->canvas), (std::set<effecttest::Pixel>{{c.x, c.y}}));
    }
}

TEST(NeighbourhoodFilters, PassCountsRepeatAndStopAtTheFixedPoint) {
    auto e = effecttest::MakeEngine(9, 6);
    // Two passes: a diamond of radius 2.
    PixelAt(*e, 4, 3) = 0x00000080;
    // Word 3 is the pass count. Two passes from (4, 3) reach every pixel within Manhattan distance
    // 2, which fits inside the 9 × 6 image.
    vyx::Record twice = RecordOf(25, {{3, 2}});
    vyx::RunEffect(*e, twice, false);
    std::set<effecttest::Pixel> diamond;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x) {
            if (std::abs(x - 4) + std::abs(y - 3) <= 2) diamond.insert({x, y});
        }
    }
    EXPECT_EQ(effecttest::Lit(*e, e->canvas), diamond);

    // Zero and negative counts do nothing; a huge count ends with every
    // pixel at the image's largest value in each channel.
    for (int32_t passes : {0, -1, INT_MIN}) {
        FillRandom(*e, 3);
        const std::vector<uint32_t> before = Canvas(*e);
        vyx::Record record = RecordOf(26, {{3, passes}});
        vyx::RunEffect(*e, record, true);
        EXPECT_EQ(Canvas(*e), before) << passes;
    }
    FillRandom(*e, 4);
    std::vector<uint32_t> expected = Canvas(*e);
    // The maximum is taken per channel independently, so the expected colour can combine bytes
    // from different pixels.
    int largest[3] = {};
    for (uint32_t p : expected) {
        for (int c = 0; c < 3; ++c) largest[c] = std::max(largest[c], Ch(p, c));
    }
    for (uint32_t& p : expected) p = (p & 0xFF000000) | largest[2] << 16 | largest[1] << 8 | largest[0];
    vyx::Record many = RecordOf(25, {{3, INT_MAX}});
    vyx::RunEffect(*e, many, false);
    EXPECT_EQ(Canvas(*e), expected);
}

TEST(NeighbourhoodFilters, PassesStopWhenTheRunsWorkIsSpent) {
    auto e = effecttest::MakeEngine(9, 9);
    PixelAt(*e, 4, 4) = 0x00FFFFFF;
    // The budget covers the record plus two passes' worth of pixels, so only two of the four
    // requested passes run.
    e->drawingWorkLeft = vyx::kWorkPerRecord + 2 * e->pixelCount;
    vyx::Record record = RecordOf(25, {{3, 4}});
    vyx::RunEffect(*e, record, false);
    EXPECT_EQ(e->drawingWorkLeft, 0);
    // Two passes of the four: a diamond of radius 2.
    EXPECT_EQ(effecttest::Lit(*e, e->canvas).size(), 13u);
}

// Every pixel equals its diagonal neighbour, with or without wrapping, so the original colour and
// fourth byte are expected back.
TEST(NeighbourhoodFilters, EmbossLeavesFlatAreasAlone) {
    auto e = effecttest::MakeEngine(6, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) PixelAt(*e, x, y) = 0x5A3C9E21;
    }
    for (bool wrap : {false, true}) {
        vyx::Record record = RecordOf(27, {{5, 3}});
        vyx::RunEffect(*e, record, wrap);
        for (uint32_t p : Canvas(*e)) EXPECT_EQ(p, 0x5A3C9E21u);
    }
}

TEST(NeighbourhoodFilters, EmbossCornerComparesWithItselfUnlessWrapping) {
    auto e = effecttest::MakeEngine(3, 3);
    // Level 0, strength 1: v = p - q, so the overlay of a zero difference is 0.
    PixelAt(*e, 0, 0) = 0x00FFFFFF;
    PixelAt(*e, 2, 2) = 0x00101010;
    vyx::Record record = RecordOf(27, {{3, 0}});
    // Without wrapping, the neighbour of (2, 2) clamps to (2, 2) itself, giving p - q = 0, v = 0
    // and overlay[0][16].
    vyx::RunEffect(*e, record, false);
    EXPECT_EQ(PixelAt(*e, 2, 2), 0u);
    // Restores the two pixels, since the first run rewrote them.
    PixelAt(*e, 0, 0) = 0x00FFFFFF;
    PixelAt(*e, 2, 2) = 0x00101010;
    // With wrapping, (3, 3) becomes (0, 0), so p = 255, q = 16 and v = 239 in every channel;
    // multiplying by 0x010101 repeats that byte across the three channels.
    vyx::RunEffect(*e, record, true);
    const uint8_t v = e->tables.overlay[255 - 16][16];
    EXPECT_EQ(PixelAt(*e, 2, 2), v * 0x010101u);
}

}  // namespace
