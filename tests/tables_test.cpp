// The five lookup tables, pinned at known entries.
#include <gtest/gtest.h>

#include <memory>

#include "engine/tables.h"

namespace {

// Builds the tables once for the whole suite in SetUpTestSuite; every test reads that one shared
// instance, so a test that wrote into it would change what later tests see.
class Tables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tables = std::make_unique<vyx::LookupTables>();
        vyx::BuildLookupTables(*tables);
    }
    static std::unique_ptr<vyx::LookupTables> tables;
};
std::unique_ptr<vyx::LookupTables> Tables::tables;

TEST_F(Tables, GreyWeightsOfWhiteSumTo254) {
    EXPECT_EQ(tables->greyBlue[255], 31);
    EXPECT_EQ(tables->greyGreen[255], 161);
    EXPECT_EQ(tables->greyRed[255], 62);
    // At level 100 the three weights sum to 99, one below the level, just as white sums to 254.
    EXPECT_EQ(tables->greyBlue[100], 12);
    EXPECT_EQ(tables->greyGreen[100], 63);
    EXPECT_EQ(tables->greyRed[100], 24);
}

TEST_F(Tables, GlowFalloff) {
    EXPECT_EQ(tables->glow[128][128], 255);
    EXPECT_EQ(tables->glow[128][64], 18);
    EXPECT_EQ(tables->glow[128][0], 1);
    EXPECT_EQ(tables->glow[0][0], 0);
    // Entries at the same distance from the centre (128, 128) match, whichever axis the offset is
    // on.
    EXPECT_EQ(tables->glow[64][128], tables->glow[128][64]);  // radial
}

TEST_F(Tables, Overlay) {
    EXPECT_EQ(tables->overlay[64][255], 127);
    EXPECT_EQ(tables->overlay[128][255], 255);
    EXPECT_EQ(tables->overlay[200][0], 144);
    for (int a = 0; a < 256; ++a) ASSERT_EQ(tables->overlay[255][a], 255) << a;
}

TEST_F(Tables, OverlayUsesTheSinglePrecisionReciprocal) {
    // The exact 1/127 would change 126 entries.
    int differing = 0;
    for (int b = 129; b < 256; ++b) {
        for (int a = 0; a < 256; ++a) {
            // Recomputes each entry above 128 with a double-precision 1/127, truncated like the
            // table.
            int withExactK = static_cast<int>(((255.0 - b) * (1.0 / 127.0)) * (a - 128) + b);
            if (withExactK != tables->overlay[b][a]) ++differing;
        }
    }
    EXPECT_EQ(differing, 126);
    // Exact: 126 / 127 × 127 + 129 gives 255.
    EXPECT_EQ(tables->overlay[129][255], 254);  // 255 with the exact reciprocal
}

TEST_F(Tables, Fade) {
    EXPECT_EQ(tables->fade(128, -255), -128);
    EXPECT_EQ(static_cast<uint8_t>(tables->fade(128, -255)), 0x80);
    EXPECT_EQ(static_cast<uint8_t>(tables->fade(255, 255)), 0xFF);
    EXPECT_EQ(tables->fade(100, 50), 19);
    // 50 and -50 give results of the same size and opposite sign.
    EXPECT_EQ(tables->fade(100, -50), -19);  // truncates toward zero
    for (int d = -255; d <= 255; ++d) ASSERT_EQ(tables->fade(0, d), 0) << d;
}

TEST_F(Tables, Scale) {
    // Row 256 is the identity; these entries match row × j / 256 truncated, e.g. 300 × 200 / 256 =
    // 234.375, capped at 255.
    for (int j = 0; j < 256; ++j) ASSERT_EQ(tables->scale[256][j], j) << j;
    EXPECT_EQ(tables->scale[523][255], 255);
    EXPECT_EQ(tables->scale[128][255], 127);
    EXPECT_EQ(tables->scale[300][200], 234);
}

}  // namespace
