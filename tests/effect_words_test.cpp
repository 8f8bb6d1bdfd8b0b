// The kinds' declarations: every word described, the default records the
// script format relies on, the families, and the effects' own clamping.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "effect_test_support.h"
#include "effects/effect_words.h"
#include "effects/kind_declaration.h"
#include "effects/kind_list.h"
#include "engine/script_format.h"

namespace {

namespace fs = std::filesystem;
using vyx::ClampKind;
using vyx::WordInfo;

// Covers every id from 1 to kEffectCount.
TEST(EffectWords, DescribeEveryWordOfEveryKind) {
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        SCOPED_TRACE("effect " + std::to_string(id));
        const auto table = vyx::EffectWordTable(id);
        EXPECT_FALSE(table.family.empty());
        EXPECT_FALSE(table.summary.empty());
        std::set<std::string_view> names;
        for (const WordInfo& w : table.words) {
            SCOPED_TRACE("word " + std::to_string(w.word));
            EXPECT_FALSE(w.meaning.empty());
            EXPECT_FALSE(w.name.empty());
            // Unread words may share the name "unused"; read ones are told apart by name.
            if (w.read) {
                EXPECT_TRUE(names.insert(w.name).second) << w.name;
            }
            if (!w.values.empty()) {
                // A word with named values must also name its fallback value.
                EXPECT_FALSE(vyx::WordValueName(w, w.fallback).empty());
            }
            // The lookup must return this same table entry. That also means no two entries of a
            // kind share a word index, or the first would be found for both.
            EXPECT_EQ(vyx::FindEffectWord(id, w.word), &w);
        }
    }
    // Ids outside 1..kEffectCount give an empty table.
    EXPECT_TRUE(vyx::EffectWordTable(0).words.empty());
    EXPECT_TRUE(vyx::EffectWordTable(vyx::kEffectCount + 1).words.empty());
    // Kind 9's default record has a single word, at index 3, so index 4 does not exist.
    EXPECT_EQ(vyx::FindEffectWord(9, 4), nullptr);
}

// The effects name their words through these lookups: a name that some kind
// lacks, holds twice or holds at another index must give no index.
constexpr const vyx::KindDeclaration* kCells[] = {&vyx::kinds::kSwirlCells, &vyx::kinds::kBulgeCells};
constexpr const vyx::KindDeclaration* kPlasmaAndOctaves[] = {&vyx::kinds::kPlasmaClouds, &vyx::kinds::kNoiseOctaves};
constexpr const vyx::KindDeclaration* kImageLayer[] = {&vyx::kinds::kImageLayer};
// These checks are evaluated at compile time. A result of 0 means no index: words 0 to 2 hold
// size, id and 0 in every record, so 0 is never a named word's index.
static_assert(vyx::SharedWordIndex(kCells, "rows") == 5);
static_assert(vyx::SharedWordIndex(kPlasmaAndOctaves, "seed") == 3);
// "opacity" sits at index 8 in one kind and index 7 in the other, so no shared index exists.
static_assert(vyx::SharedWordIndex(kPlasmaAndOctaves, "opacity") == 0);  // 8 and 7
static_assert(vyx::SharedWordIndex(kCells, "no-such-word") == 0);
static_assert(vyx::SharedWordIndex(kImageLayer, "unused") == 0);  // five of them
// An empty list of kinds gives 0 for any name.
static_assert(vyx::SharedWordIndex({}, "seed") == 0);

// The default records are part of the script format: a stored record shorter
// than its kind's takes the rest from them. Declarations must not move them.
TEST(EffectWords, DefaultRecordsStayAsScriptsExpectThem) {
    const std::vector<std::pair<int32_t, std::vector<int32_t>>> defaults = {
        {1, {0, 80, 40, 45, 1, 255, 255, 255, 255, 0, 0, 0, 0, 0, 50, 1}},
        {2, {0, 40, 40, 0, 1, 255, 255, 255, 255, 0, 0, 0, 0, 0, 50, 1}},
        {3, {0, 40, 20, 20, 1, 255, 255, 255, 255, 0, 0, 0, 0, 0, 50, 1}},
        {4, {0, 10, 4, 64, 128, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50, 1}},
        {5, {0, 50, 255, 255, 255, 255, 0, 0, 0, 1}},
        {6, {120, 1, 1, 50, 1}},
        {7, {1, 0}},
        {8, {0}},
        {9, {100}},
        {10, {100, 100, 100}},
        {11, {0, 64, 64, 255, 255, 255, 255, 0, 0, 0, 0, 1}},
        {12, {0}},
        {13, {32, 32, 2, 2, 0, 0, 1}},
        {14, {32, 32, 16, 16, 1, 0}},
        {15, {255, 0, 0, 0, 0}},
        {16, {255, 32, 1, 0}},
        {17, {1, 1}},
        {18, {0, 0}},
        {19, {25, 0, 0}},
        {20, {0, 50, 40, 0, 255, 255, 255, 255, 0, 0, 0, 0}},
        {21, {0, 1, 1, 0, 255, 255, 255, 255, 0, 0, 0, 0}},
        {22, {16, 0, 0}},
        {23, {8, 45, 100, 0, 1, 0}},
        {24, {1, 1, 128, 128, 255, 255, 255, 255, 0, 0, 0}},
        {25, {1}},
        {26, {1}},
        {27, {128, 1, 1}},
        {28, {256, 256, 256}},
        {29, {0}},
        {30, {64, 192, 0}},
        {31, {100}},
        {32, {180, 100, 100}},
        {33, {255, 0, 0, 0, 0}},
        {34, {0}},
        {35, {1, 1, 0}},
        {36, {0}},
        {37, {0, 50, 128, 5, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50}},
        {38, {0, 0}},
        {39, {0, 64, 2}},
        {40, {40, 255, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {41, {0, 0}},
        {42, {4, 4, 1, 0, 255, 0, 0, 0, 50, 1, 0}},
        {43, {0, 250, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50}},
        {44, {0, 0, 0, 0, 0, 0}},
        {45, {120, 1, 1, 0, 1}},
        {46, {5, 90}},
        {47, {40, 255, 0, 0, 0, 0xFFFFFF, 0, 1, 50, 1, 0}},
        {48, {128, 255, 255, 255, 255, 0, 0, 6, 0}},
        {49, {0, 0, 2, 0}},
        {50, {100, 0, 0, 1, 0}},
        {51, {0, 100, 1}},
        {52, {1}},
        {53, {1, 0xFFFFFF, 255, 0, 0, 4}},
        {54, {0, 0}},
        {55, {0, 255, 255, 255, 255, 0, 0, 0, 0, 1}},
        {56, {0, 20, 0, 0, 0, 0, 0}},
        {57, {1, 50, 1}},
        {58, {0, 16, 4, 3, 0, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50, 1, 50}},
        {59, {0, 80, 5, 1, 1, 255, 255, 255, 50, 1, 255, 0, 0, 0}},
    };
    // There is exactly one entry per kind, so a kind added without defaults fails here.
    ASSERT_EQ(defaults.size(), static_cast<size_t>(vyx::kEffectCount));
    for (const auto& [id, words] : defaults) {
        const vyx::Record r = vyx::DefaultRecord(*vyx::FindEffectKind(id));
        // Word 0 is the record's byte length, 4 bytes for each of the three header words plus the
        // kind's words. For kind 1, with 16 words, that is 4 * 19 = 76.
        EXPECT_EQ(r[0], static_cast<int32_t>(4 * (3 + words.size()))) << id;
        EXPECT_EQ(r[1], id);
        EXPECT_EQ(r[2], 0);
        // The listed words are compared with everything from index 3 on, in order and length.
        EXPECT_EQ(std::vector<int32_t>(r.begin() + 3, r.end()), words) << id;
    }
}

// The family a kind shows under is the folder its code and declaration live in.
TEST(EffectWords, FamiliesAreTheFoldersOfTheirCode) {
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        const vyx::KindDeclaration& kind = *vyx::FindKindDeclaration(id);
        const std::string declared = ".name = \"" + std::string(kind.name) + "\"";
        // Only files directly in the family folder are searched; subfolders are not.
        const fs::path folder = fs::path(VYX_SOURCE_DIR) / "effects" / kind.family.folder;
        bool found = false;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            found = found || text.find(declared) != std::string::npos;
        }
        EXPECT_TRUE(found) << kind.name << " is not declared in " << folder;
    }
}

// The other way round: a kind declared beside its code but left out of the
// kind list would never run.
TEST(EffectWords, EveryDeclaredKindIsListed) {
    // The regex captures the quoted name from each `.name = "..."` line.
    const std::regex declaration(R"re(\.name = "([^"]+)")re");
    std::set<std::string> declared;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VYX_SOURCE_DIR) / "effects")) {
        // Declarations are looked for only in files ending in _kinds.h, anywhere under effects.
        if (!entry.path().filename().string().ends_with("_kinds.h")) continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it) {
            const std::string name = (*it)[1];
            declared.insert(name);
            EXPECT_NE(vyx::FindEffectKindByName(name), nullptr) << name << " in " << entry.path();
        }
    }
    // Each declared name must resolve, and the declared set must be as large as the kind list. A
    // listed kind with no declaration in such a file would therefore show up as a smaller set.
    EXPECT_EQ(declared.size(), static_cast<size_t>(vyx::kEffectCount));
}

TEST(EffectWords, NameTheEnumeratedValues) {
    const struct {
        int32_t id, word, value;
        std::string_view name;
    } cases[] = {
        {15, 6, 0, "add"},           {15, 6, 12, "normal"},     {15, 6, 17, "fill where black"},
        {48, 10, 6, "multiply"},     {53, 8, 4, "subtract"},    {42, 6, 5, "dots"},
        {55, 12, 2, "bicubic"},      {13, 9, 1, "wrapped"},     {57, 5, 1, "box"},
        {49, 6, 1, "triangular"},    {48, 11, 3, "horizontal band"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vyx::WordValueName(*vyx::FindEffectWord(c.id, c.word), c.value), c.name) << c.id << " w" << c.word;
    }
    // Kind 1's word 14 names 18 values, 0 to 17. Value 18, just past the end, must have no name.
    EXPECT_EQ(vyx::FindEffectWord(1, 14)->values.size(), 18u);
    EXPECT_TRUE(vyx::WordValueName(*vyx::FindEffectWord(1, 14), 18).empty());
}

// Runs `id` with one word set to `value` and returns what the effect wrote back.
int32_t WrittenBack(int32_t id, int32_t word, int32_t value, int width, int height) {
    // Each call gets a fresh engine and a black canvas, and runs without tiling.
    auto e = effecttest::MakeEngine(width, height);
    vyx::Record r = effecttest::RecordOf(id, {{word, value}});
    effecttest::Run(*e, r, false);
    // The effects clamp words inside the record itself, so the record shows what the effect made
    // of the value.
    return r[word];
}

// Every clamp the table states is what the effect does to an out-of-range word.
TEST(EffectWords, ClampsMatchTheEffects) {
    // The width and height differ, so a bound taken from the wrong side gives a different number.
    constexpr int kWidth = 64, kHeight = 48;
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        if (vyx::CarriesImage(id)) continue;  // they need an embedded image to run
        for (const WordInfo& w : vyx::EffectWordTable(id).words) {
            if (w.clamp.kind == ClampKind::None) continue;
            SCOPED_TRACE("effect " + std::to_string(id) + " word " + std::to_string(w.word));
            // Bounds may be stated relative to the image size, so they are resolved against 64 by
            // 48 first.
            const int32_t high = vyx::BoundValue(w.clamp.high, kWidth, kHeight);
            const int32_t low = vyx::BoundValue(w.clamp.low, kWidth, kHeight);
            // A signed word must pull INT_MAX down to its high bound and INT_MIN up to its low
            // bound.
            if (w.clamp.kind == ClampKind::Signed) {
                EXPECT_EQ(WrittenBack(id, w.word, INT_MAX, kWidth, kHeight), high);
                EXPECT_EQ(WrittenBack(id, w.word, INT_MIN, kWidth, kHeight), low);
            } else {
                // For the other clamps, -1 must come back as the high bound, as "negative counts
                // as above" states. A value of 0 is checked against the low bound only when that
                // bound exists.
                EXPECT_EQ(WrittenBack(id, w.word, -1, kWidth, kHeight), high);
                if (w.clamp.low.side != vyx::Side::None) {
                    EXPECT_EQ(WrittenBack(id, w.word, 0, kWidth, kHeight), low);
                }
            }
        }
    }
}

TEST(EffectWords, ClampTextAndRanges) {
    const WordInfo& offset = *vyx::FindEffectWord(1, 12);
    // Word 12 of kind 1 is its x offset.
    EXPECT_EQ(vyx::ClampText(offset.clamp), "[-width + 1, width - 1]");
    EXPECT_EQ(vyx::ClampText(vyx::FindEffectWord(52, 3)->clamp),
              "up to max(width, height) / 2 - 1 (negative counts as above)");
    EXPECT_EQ(vyx::ClampText(vyx::FindEffectWord(1, 3)->clamp), "");
    const struct {
        int32_t id, word, low, high;
    } ranges[] = {
        {1, 12, -99, 99},  // x offset on a 100-wide image
        {1, 14, 0, 17},    // blend modes
        {1, 8, 0, 255},    // level
        {1, 11, 0, 255},   // opacity
        {55, 12, 0, 2},    // interpolation
        {17, 3, 0, 12},    // width / 8
    };
    for (const auto& r : ranges) {
        // Ranges are resolved for an image 100 wide and 80 high.
        const auto range = vyx::SuggestedRange(*vyx::FindEffectWord(r.id, r.word), 100, 80);
        ASSERT_TRUE(range.has_value()) << r.id << " w" << r.word;
        EXPECT_EQ(range->low, r.low) << r.id << " w" << r.word;
        EXPECT_EQ(range->high, r.high) << r.id << " w" << r.word;
    }
    EXPECT_FALSE(vyx::SuggestedRange(*vyx::FindEffectWord(1, 3), 100, 80).has_value());  // a seed
}

}  // namespace
