// Inputs the fuzz targets (fuzz/) found, replayed exactly as the targets run
// them, beside tests that pin each fix.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include "effect_test_support.h"
#include "effects/brush/brush.h"
#include "image_input.h"
#include "engine/loader.h"
#include "fuzz/record_input.h"
#include "fuzz/script_input.h"
#include "script_builder.h"
#include "script_text.h"
#include "temp_path.h"

namespace {

std::vector<uint8_t> FromHex(std::string_view hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

struct Finding {
    const char* what;
    const char* hex;
};

// Record-level inputs: id, options, image size, then the record's words.
const Finding kRecordFindings[] = {
    // Brush strokes of radius 4096, 600 million of them, on a clipped 1 x 1
    // image: every stamp looked at all 8192 mask rows for one unit of work.
    {"clipped huge strokes", "00060028080000562334240000000000000000000700280800005659533200000000"},
    // The same wrapped: a mask of 67 million entries built, and then stamped
    // in one go, beyond the run's budget.
    {"wrapped huge strokes", "00070028080000562334240000000000000000000700280800005659533200000000"},
};

TEST(FuzzFindings, RecordInputsRunWithinTheirBudget) {
    auto e = effecttest::MakeEngine(1, 1);
    for (const Finding& f : kRecordFindings) {
        SCOPED_TRACE(f.what);
        const std::vector<uint8_t> input = FromHex(f.hex);
        vyxfuzz::RunRecordInput(*e, input.data(), input.size(), vyxfuzz::kFuzzWorkPerRun);
        // Far more strokes than the budget pays for: the run stops when it
        // is spent, having overdrawn nothing.
        EXPECT_TRUE(e->workReport.cut);
        EXPECT_GE(e->drawingWorkLeft, 0);
    }
}

// Script-level inputs: an option byte, then the script.
const Finding kScriptFindings[] = {
    // Soft blurs in Gaussian mode with wide, nearly flat bells: every pixel
    // added its 1,024 taps one by one (15 s in the fuzz build), where a few
    // distinct weights now cost a few window sums.
    {"wide flat Gaussian blurs",
     "0064000000565953322d010000060000000001000000010000000000005659582064656d6f20736372697074733a20766f6c"
     "756d65747269630000000000f6ffffff00000000000000000000000000000000000000000000000000000002000000010000"
     "0001ff00000001340000000500000000000000070000003c0000004600000064000000e6000000ff00000000000000000000"
     "0000000000010000004c0000000400000000000000d20400000c000000060000a0000000001000000803000000ff000000be"
     "0000006e000000ff000000000000000000000002000000010000001400000001000000100000000c00000000000000000000"
     "0018000000390000000000000006000002d8fffffffff50000200000000f00000000000000ff0000000000bf000000000002"
     "000000000000003c0000000100000000000000630000000c00180000003f00000000000000000000000000000000f6ffffff"
     "000000000000000000000000000000000000000000000000000000020000000100000001ff00000001340000000500000000"
     "000000070000003c0000004600000064000000e6000000ff000000000000000000000000000000010000004c000000040000"
     "0000000000d20400000c000000060000a0000000001000000803000000ff000000be0000006e00000000e164000000565953"
     "322d010000010000001800000000000000000028000000100000000000000000000000000000000000000000006900080000"
     "00ff000000dc000000a00000008c000000000000"},
};

TEST(FuzzFindings, ScriptInputsRun) {
    const std::unique_ptr<vyx_engine, void (*)(vyx_engine*)> engine(vyxfuzz::NewScriptEngine(), vyx_engine_free);
    for (const Finding& f : kScriptFindings) {
        SCOPED_TRACE(f.what);
        const std::vector<uint8_t> input = FromHex(f.hex);
        vyxfuzz::RunScriptInput(engine.get(), input.data(), input.size());
        EXPECT_EQ(static_cast<vyx::Engine&>(*engine).canvas, nullptr);  // left empty for the next input
    }
}

class BrushWork : public ::testing::Test {
protected:
    std::unique_ptr<vyx::Engine> e = effecttest::MakeEngine(8, 8);
};

TEST_F(BrushWork, ClippedStampPaysForEveryMaskRowOverTheImage) {
    const vyx::BrushTip tip = vyx::BuildBrush(4096, 0.5f);
    vyx::Brush b(*e, tip, 1);
    b.workLeft = 1000;
    vyx::StampBrushClipped(b, 4, -100000);  // no row over the image: nothing visited
    EXPECT_EQ(b.workLeft, 999);
    vyx::StampBrushClipped(b, -100000, 4);  // all 8 rows visited, no column inside
    EXPECT_EQ(b.workLeft, 999 - 9);
    EXPECT_TRUE(effecttest::Lit(*e, e->scratchA).empty());
}

TEST_F(BrushWork, TipMasksArePaidFromTheRunsBudget) {
    e->drawingWorkLeft = 1000;
    const vyx::BrushTip small = vyx::BuildBrush(*e, 10, 0.5f);
    EXPECT_EQ(small.radius, 10);
    EXPECT_EQ(e->drawingWorkLeft, 1000 - 20 * 20);
    const vyx::BrushTip pixel = vyx::BuildBrush(*e, 1, 0.5f);  // no mask, no charge
    EXPECT_EQ(e->drawingWorkLeft, 600);
    // A mask beyond what is left ends the run's drawing.
    const vyx::BrushTip huge = vyx::BuildBrush(*e, 4096, 0.5f);
    EXPECT_EQ(huge.radius, 1);
    EXPECT_EQ(e->drawingWorkLeft, 0);
}

TEST_F(BrushWork, EffectWhoseMaskTheRunCannotPayDrawsNothing) {
    for (int32_t id : {1, 2, 3}) {  // strokes, circles, rectangles: radius in word 7
        SCOPED_TRACE(id);
        vyx::Record r = effecttest::RecordOf(id, {{7, 4096}});
        e->drawingWorkLeft = 1 << 20;
        effecttest::Run(*e, r, true);
        EXPECT_EQ(e->drawingWorkLeft, 0);
        EXPECT_TRUE(effecttest::Lit(*e, e->canvas).empty());
    }
    // With the budget to pay for its mask, the same stroke draws.
    vyx::Record r = effecttest::RecordOf(1, {{7, 4096}});
    e->drawingWorkLeft = int64_t{8192} * 8192 + (1 << 20);
    effecttest::Run(*e, r, false);
    EXPECT_FALSE(effecttest::Lit(*e, e->canvas).empty());
}

// A script of 20000 x 20000 pixels whose image record carries eight bytes
// that are no NRV2E stream: the loader allocated and cleared the 1.6 GB image
// before finding out, and so did the script text compiler.
std::vector<uint8_t> HugeScriptWithBrokenStream() {
    return vyxtest::ScriptBuilder(100, 301, 20000, 20000)
        .imageRecord(40, {}, std::vector<uint8_t>(8, 0x41), true)
        .bytes();
}

constexpr char kHugeTextWithBrokenStream[] =
    "width 20000\nheight 20000\neffect image-layer\n  image-data compressed\nAAAAAAAA\nend\n";

// Exits 0 when `f` is true, with an address space far smaller than the image.
template <typename F>
[[noreturn]] void ExitWithinSmallMemory(F f) {
    const rlimit limit{uint64_t{1} << 30, uint64_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    std::exit(f() ? 0 : 1);
}

template <typename F>
void ExpectTrueWithinSmallMemory(F f) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves more address space than the limit.
    EXPECT_TRUE(f());
#else
    EXPECT_EXIT(ExitWithinSmallMemory(f), ::testing::ExitedWithCode(0), "");
#endif
}

TEST(FuzzFindings, BrokenStreamInAHugeScriptIsRefusedBeforeItsImageIsAllocated) {
    const std::vector<uint8_t> script = HugeScriptWithBrokenStream();
    ExpectTrueWithinSmallMemory([&] {
        auto e = std::make_unique<vyx::Engine>();
        vyx::ScriptBytes in{script.data(), script.size(), 0};
        return !vyx::LoadScript(*e, in, UINT64_MAX) && e->records.empty();
    });
}

TEST(FuzzFindings, CompilerRefusesABrokenStreamBeforeAllocatingItsImage) {
    ExpectTrueWithinSmallMemory([] {
        std::vector<uint8_t> vys;
        std::string error;
        const vyx::tool::ImageFiles images{".", vyx::tool::ReadImageFile};
        return !vyx::tool::CompileScriptText(kHugeTextWithBrokenStream, "huge.txt", images, vys, error) &&
               !error.empty();
    });
}

// Found by the photo reader's target: 31 bytes of PNG naming a 40000 x
// 13000 palette image made the reader allocate its 2 GB of pixels before
// finding no image data.
TEST(FuzzFindings, PngTooShortForItsSizeIsRefusedBeforeItsImageIsAllocated) {
    const std::vector<uint8_t> png = FromHex("89504e470d0a1a0a0000000d494844520000" "9c40" "0000" "32c8" "0203000000071e");
    const std::string path = vyxtest::TempPath("short.png");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    ExpectTrueWithinSmallMemory([&] {
        vyx::tool::Image image;
        std::string error;
        return !vyx::tool::ReadImageFile(path, image, error) && !error.empty();
    });
    std::filesystem::remove(path);
}

// Found by the writers' target: an image 0 pixels wide naming two billion
// rows wrote its no bytes row by row, two billion calls. Empty images are
// now refused at once.
TEST(FuzzFindings, EmptyBmpWithHugeHeightIsRefusedAtOnce) {
    const std::string path = vyxtest::TempPath("empty.bmp");
    ASSERT_EQ(VYX_SaveBMPImage(path.c_str(), nullptr, 0, INT32_MAX), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
