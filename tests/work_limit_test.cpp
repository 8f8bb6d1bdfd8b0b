// The work limit through the C interface: set by the caller, reported
// exactly when it cut a run short, and large enough by default for heavy
// but sensible scripts.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/vyx.h"
#include "library_fixture.h"

namespace {

using Pixels = std::vector<uint8_t>;

struct Report {
    bool cut = false;
    int32_t record = -1;
    int32_t effectId = 0;
};

Report LastReport() {
    Report r;
    r.cut = VYX_GetWorkReport(&r.record, &r.effectId) == 1;
    return r;
}

struct Step {
    int32_t id;
    std::vector<std::pair<int32_t, int32_t>> words;  // word index, value
    int32_t tileable = 0;
};

class WorkLimit : public vyxtest::LibraryTest {
protected:
    void TearDown() override {
        VYX_SetWorkLimit(0);
        LibraryTest::TearDown();
    }

    void Build(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            ASSERT_TRUE(VYX_AddEffect(s.id, s.tileable));
            const int32_t record = static_cast<int32_t>(engine().records.size()) - 1;
            for (auto [word, value] : s.words) VYX_SetEffectValue(record, word, value);
        }
    }

    // Renders the built list with `limit`, from the records as built: effects
    // write clamped words back, so each run starts from a fresh copy.
    Pixels Render(int32_t width, int32_t height, int64_t limit) {
        const std::vector<vyx::Record> records = engine().records;
        VYX_SetWorkLimit(limit);
        EXPECT_TRUE(VYX_InitBuffers_WH(width, height));
        Pixels pixels(static_cast<size_t>(width) * height * 4);
        VYX_ExecuteScript(pixels.data());
        engine().records = records;
        return pixels;
    }

    // The units a render of `steps` alone spends, without a limit.
    int64_t WorkOf(const std::vector<Step>& steps, int32_t width, int32_t height) {
        VYX_Finish();
        Build(steps);
        Render(width, height, -1);
        VYX_Finish();
        return vyx::kUnlimitedWork - engine().drawingWorkLeft;
    }
};

// Random effects get seeds of their own: a seed word of 0 continues the
// generator, so runs would differ.
const Step kPlasma = {5, {{3, 11}}};  // plasma clouds

// Two records that draw at once and a cheap filter between them: the report
// names the first record that stopped, and only when the run really stopped.
const std::vector<Step> kTwoBrushes = {
    {1, {{3, 7}, {4, 40}, {5, 30}, {7, 6}}},  // brush strokes: 40 strokes of 30 pixels, radius 6
    {29, {}},                                 // invert: one pass
    {2, {{3, 9}, {4, 30}, {7, 4}}},           // brush circles
};

TEST_F(WorkLimit, ReportIsSetExactlyWhenTheLimitCutTheRun) {
    Build(kTwoBrushes);
    const Pixels unlimited = Render(48, 40, -1);
    EXPECT_FALSE(LastReport().cut);
    // The smallest limit the run fits in.
    int64_t low = 1, high = int64_t{1} << 32;
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        Render(48, 40, mid);
        if (LastReport().cut) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    const int64_t fits = low;
    ASSERT_GT(fits, 1000);
    EXPECT_EQ(Render(48, 40, fits), unlimited);
    const Report whole = LastReport();
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.record, -1);
    EXPECT_EQ(whole.effectId, 0);

    Render(48, 40, fits - 1);
    const Report cut = LastReport();
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.record, 2);
    EXPECT_EQ(cut.effectId, 2);

    // A limit spent within the first brush names it, not the later one that
    // could not draw at all.
    Render(48, 40, 500);
    const Report early = LastReport();
    EXPECT_TRUE(early.cut);
    EXPECT_EQ(early.record, 0);
    EXPECT_EQ(early.effectId, 1);

    // Every run starts afresh: a run the limit no longer cuts clears the report.
    EXPECT_EQ(Render(48, 40, 0), unlimited);
    EXPECT_FALSE(LastReport().cut);
}

TEST_F(WorkLimit, ReportPointersMayBeNull) {
    Build(kTwoBrushes);
    Render(32, 32, 100);
    EXPECT_EQ(VYX_GetWorkReport(nullptr, nullptr), 1);
    int32_t record = -7;
    EXPECT_EQ(VYX_GetWorkReport(&record, nullptr), 1);
    EXPECT_EQ(record, 0);
}

TEST_F(WorkLimit, PhotoRunsAreReportedToo) {
    Build(kTwoBrushes);
    VYX_SetWorkLimit(300);
    Pixels photo(32 * 24 * 4, 90);
    ASSERT_TRUE(VYX_ExecuteScriptOnImage(photo.data(), 32, 24));
    EXPECT_TRUE(LastReport().cut);
    VYX_SetWorkLimit(0);
    ASSERT_TRUE(VYX_ExecuteScriptOnImage(photo.data(), 32, 24));
    EXPECT_FALSE(LastReport().cut);
}

// Every kind of work the budget pays for reports its cut: brush effects,
// repeated passes, streaks, glow spots, the Gaussian soft blur, and single
// passes. Plasma clouds first give the passes something to change, and the
// limit leaves 2,000 units after them.
TEST_F(WorkLimit, EachChargedEffectReportsItsCut) {
    const int64_t limit = WorkOf({kPlasma}, 64, 48) + 2000;
    const struct {
        Step step;
        const char* what;
    } cases[] = {
        {{1, {{3, 5}, {4, 1000}}}, "brush strokes"},
        {{42, {{5, 8}, {6, 2}}}, "grid lines"},
        {{37, {{3, 5}, {4, 1000}}}, "brush walks"},
        {{57, {{3, 40}, {4, 100}, {5, 0}}}, "Gaussian soft blur"},
        {{56, {{3, 5}, {4, 100}, {5, 60}}}, "colour streaks"},
        {{20, {{3, 5}, {4, 200}}}, "glow spots"},
        {{25, {{3, 50}}}, "dilate passes"},
        {{39, {{3, 5}, {5, 1000}}}, "noise warp smoothing"},
        {{46, {{3, 20}}}, "motion blur samples"},
        {{29, {}}, "invert pass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VYX_Finish();
        Build({kPlasma, c.step});
        const Pixels unlimited = Render(64, 48, -1);
        EXPECT_FALSE(LastReport().cut);
        Render(64, 48, limit);
        const Report r = LastReport();
        EXPECT_TRUE(r.cut);
        EXPECT_EQ(r.record, 1);
        EXPECT_EQ(r.effectId, c.step.id);
        EXPECT_EQ(Render(64, 48, 0), unlimited);
        EXPECT_FALSE(LastReport().cut);
    }
}

// The script, motion blurs of the longest samples over and over: a
// limit of one unit stops it at its first record that runs, before that
// touches the image. A disabled record is passed over without paying.
TEST_F(WorkLimit, LimitOfOneStopsTheFirstRecordThatRuns) {
    std::vector<Step> steps(20, Step{46, {{3, 1000}}});
    steps[0] = {5, {{2, 1}}};  // plasma clouds, disabled
    Build(steps);
    VYX_SetWorkLimit(1);
    Pixels photo(32 * 24 * 4);
    for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<uint8_t>(i * 37);
    const Pixels before = photo;
    ASSERT_TRUE(VYX_ExecuteScriptOnImage(photo.data(), 32, 24));
    EXPECT_EQ(photo, before);
    const Report r = LastReport();
    EXPECT_TRUE(r.cut);
    EXPECT_EQ(r.record, 1);
    EXPECT_EQ(r.effectId, 46);
}

// A Gaussian blur the budget cannot pay is not done at all: the canvas keeps
// what the records before it drew.
TEST_F(WorkLimit, UnpaidGaussianBlurLeavesTheCanvas) {
    const int64_t limit = WorkOf({kPlasma}, 64, 48) + 2000;
    Build({kPlasma});
    const Pixels before = Render(64, 48, limit);
    EXPECT_FALSE(LastReport().cut);
    VYX_Finish();
    Build({kPlasma, {57, {{3, 511}, {4, 100}, {5, 0}}}});
    EXPECT_EQ(Render(64, 48, limit), before);
    EXPECT_TRUE(LastReport().cut);
    EXPECT_NE(Render(64, 48, 0), before);
    EXPECT_FALSE(LastReport().cut);
}

// The two examples at a smaller size, each kept at its work per
// pixel (a scale s takes lengths, stroke counts and grid cells by s, and
// keeps the brush: a stamp's work is not its area alone): the default
// per-pixel budget alone, without its floor, finishes them, and so equals
// the unlimited render.
TEST_F(WorkLimit, DefaultPerPixelBudgetFinishesTheHeavyExamples) {
    const struct {
        Step step;
        int32_t size;
        const char* what;
    } cases[] = {
        // 5,000 strokes of 1,000 pixels, radius 32, at 4096: an eighth of that.
        {{1, {{3, 3}, {4, 625}, {5, 125}, {6, 45}, {7, 32}, {8, 255}, {9, 255}, {10, 255}, {11, 255},
              {16, 0}, {17, 50}, {18, 1}}},
         512, "strokes"},
        // Grid lines of radius 64 on a 32 x 32 grid at 4096: a quarter.
        {{42, {{3, 8}, {4, 8}, {5, 64}, {6, 2}, {7, 255}, {11, 50}, {12, 1}, {13, 0}}}, 1024, "grid lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VYX_Finish();
        Build({c.step});
        const Pixels unlimited = Render(c.size, c.size, -1);
        const int64_t perPixel = vyx::kWorkPerPixel * c.size * c.size;
        EXPECT_EQ(Render(c.size, c.size, perPixel), unlimited);
        EXPECT_FALSE(LastReport().cut);
        EXPECT_EQ(Render(c.size, c.size, 0), unlimited);
        EXPECT_FALSE(LastReport().cut);
    }
}

TEST(WorkLimitText, CountsAndNoneParseOthersDoNot) {
    int64_t limit = 0;
    EXPECT_TRUE(vyx::ParseWorkLimit("none", limit));
    EXPECT_LT(limit, 0);
    EXPECT_TRUE(vyx::ParseWorkLimit("1", limit));
    EXPECT_EQ(limit, 1);
    EXPECT_TRUE(vyx::ParseWorkLimit("68719476736", limit));
    EXPECT_EQ(limit, int64_t{1} << 36);
    for (const char* bad : {"", "0", "-5", "12x", "1e9", "None", " 5", "99999999999999999999"}) {
        EXPECT_FALSE(vyx::ParseWorkLimit(bad, limit)) << bad;
    }
}

}  // namespace
