// The word table against the registry's default records and the effects'
// own clamping.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "effect_test_support.h"
#include "effects/effect_words.h"
#include "engine/script_format.h"

namespace {

using vyx::ClampKind;
using vyx::WordInfo;

TEST(EffectWords, DescribeEveryWordOfEveryDefaultRecord) {
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        SCOPED_TRACE("effect " + std::to_string(id));
        const vyx::EffectKind& kind = *vyx::FindEffectKind(id);
        const auto table = vyx::EffectWordTable(id);
        EXPECT_FALSE(table.family.empty());
        ASSERT_EQ(static_cast<int32_t>(table.words.size()), kind.size / 4 - 3);
        std::set<std::string_view> names;
        for (size_t i = 0; i < table.words.size(); ++i) {
            const WordInfo& w = table.words[i];
            SCOPED_TRACE("word " + std::to_string(w.word));
            EXPECT_EQ(w.word, static_cast<int32_t>(i) + 3);
            EXPECT_EQ(w.fallback, kind.defaults[i]);
            EXPECT_FALSE(w.meaning.empty());
            EXPECT_FALSE(w.name.empty());
            // Unread words may share the name "unused"; read ones are told apart by name.
            if (w.read) {
                EXPECT_TRUE(names.insert(w.name).second) << w.name;
            }
            if (!w.values.empty()) {
                EXPECT_FALSE(vyx::WordValueName(w, w.fallback).empty());
            }
            EXPECT_EQ(vyx::FindEffectWord(id, w.word), &w);
        }
    }
    EXPECT_TRUE(vyx::EffectWordTable(0).words.empty());
    EXPECT_TRUE(vyx::EffectWordTable(60).words.empty());
    EXPECT_EQ(vyx::FindEffectWord(9, 4), nullptr);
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
    EXPECT_EQ(vyx::FindEffectWord(1, 14)->values.size(), 18u);
    EXPECT_TRUE(vyx::WordValueName(*vyx::FindEffectWord(1, 14), 18).empty());
}

// Runs `id` with one word set to `value` and returns what the effect wrote back.
int32_t WrittenBack(int32_t id, int32_t word, int32_t value, int width, int height) {
    auto e = effecttest::MakeEngine(width, height);
    vyx::Record r = effecttest::RecordOf(id, {{word, value}});
    effecttest::Run(*e, r, false);
    return r[word];
}

// Every clamp the table states is what the effect does to an out-of-range word.
TEST(EffectWords, ClampsMatchTheEffects) {
    constexpr int kWidth = 64, kHeight = 48;
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        if (vyx::CarriesImage(id)) continue;  // they need an embedded image to run
        for (const WordInfo& w : vyx::EffectWordTable(id).words) {
            if (w.clamp.kind == ClampKind::None) continue;
            SCOPED_TRACE("effect " + std::to_string(id) + " word " + std::to_string(w.word));
            const int32_t high = vyx::BoundValue(w.clamp.high, kWidth, kHeight);
            const int32_t low = vyx::BoundValue(w.clamp.low, kWidth, kHeight);
            if (w.clamp.kind == ClampKind::Signed) {
                EXPECT_EQ(WrittenBack(id, w.word, INT_MAX, kWidth, kHeight), high);
                EXPECT_EQ(WrittenBack(id, w.word, INT_MIN, kWidth, kHeight), low);
            } else {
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
        const auto range = vyx::SuggestedRange(*vyx::FindEffectWord(r.id, r.word), 100, 80);
        ASSERT_TRUE(range.has_value()) << r.id << " w" << r.word;
        EXPECT_EQ(range->low, r.low) << r.id << " w" << r.word;
        EXPECT_EQ(range->high, r.high) << r.id << " w" << r.word;
    }
    EXPECT_FALSE(vyx::SuggestedRange(*vyx::FindEffectWord(1, 3), 100, 80).has_value());  // a seed
}

}  // namespace
