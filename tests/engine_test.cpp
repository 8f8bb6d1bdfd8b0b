// The exported lifecycle: version, effect lists, buffers and execution.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/execute.h"
#include "engine/effect_kind.h"
#include "engine/vyx.h"
#include "library_fixture.h"
#include "script_builder.h"

namespace {

using Lifecycle = vyxtest::LibraryTest;

TEST_F(Lifecycle, VersionIsTwoPointFive) {
    // Clients compare against this exact word: "2", ".", "5" in the low bytes.
    EXPECT_EQ(VYX_VERSION, ('2' << 16) | ('.' << 8) | '5');
    EXPECT_EQ(VYX_GetVersion(), VYX_VERSION);
    // VYX_Initialize returns 1, and the version word reads the same before and after it, so
    // clients can query the version without initialising first.
    EXPECT_EQ(VYX_Initialize(), 1);
    EXPECT_EQ(VYX_GetVersion(), VYX_VERSION);
}

TEST_F(Lifecycle, AddEffectAppendsDefaultRecord) {
    // Id 1 with a buffer count of 1 appends one record holding its kind's default words. Word 1
    // echoes the id, and word 0 is 76, the byte size that the rewritten-id case below gives brush
    // strokes. The engine takes the buffer count and switches random mode to 1.
    ASSERT_EQ(VYX_AddEffect(1, 1), 1);
    EXPECT_EQ(VYX_GetEffectValue(0, 0), 76);
    EXPECT_EQ(VYX_GetEffectValue(0, 1), 1);
    EXPECT_EQ(VYX_GetEffectValue(0, 4), 80);
    EXPECT_EQ(VYX_GetEffectValue(0, 18), 1);
    EXPECT_EQ(engine().records.size(), 1u);
    EXPECT_EQ(engine().bufferCount, 1);
    EXPECT_EQ(engine().randomMode, 1);
    // Ids 0 and 60 both return 0 and append nothing; the size check afterwards shows the list
    // still holds one record.
    EXPECT_EQ(VYX_AddEffect(0, 1), 0);
    EXPECT_EQ(VYX_AddEffect(60, 1), 0);
    EXPECT_EQ(engine().records.size(), 1u);
}

TEST_F(Lifecycle, AddEffectAfterLoadSwitchesToGeneratorA) {
    vyxtest::ScriptBuilder s(96, 301, 32, 32);
    for (int i = 0; i < 9; ++i) s.record(8, {0});
    auto bytes = s.bytes();
    ASSERT_EQ(VYX_LoadScriptFromMemory(bytes.data()), 1);
    EXPECT_EQ(engine().randomMode, 0);
    // Loading the script left random mode at 0. Adding a record appends it at index 9, after the
    // script's nine records. Its second argument lands in the flags list, and random mode returns
    // to 1.
    ASSERT_EQ(VYX_AddEffect(2, 7), 1);
    EXPECT_EQ(engine().records.size(), 10u);
    EXPECT_EQ(VYX_GetEffectValue(9, 1), 2);
    EXPECT_EQ(engine().flags[9], 7);
    EXPECT_EQ(engine().randomMode, 1);
}

TEST_F(Lifecycle, EffectValuesOutsideTheListAreIgnored) {
    ASSERT_EQ(VYX_AddEffect(8, 0), 1);
    ASSERT_EQ(VYX_AddEffect(1, 0), 1);
    VYX_SetEffectValue(1, 7, 123);
    EXPECT_EQ(VYX_GetEffectValue(1, 7), 123);
    // Each pair misses the list. Records -1 and 2 lie outside a two-record list. Record 0 is an
    // id-8 record of 16 bytes, so its words are 0 to 3 and word 4 is past it; word -1 is before
    // it. Record 1 is id 1, whose 76 bytes give words 0 to 18, so word 19 is past it. Writes there
    // are dropped and reads give 0.
    for (auto [record, word] : {std::pair{-1, 3}, {2, 3}, {0, 4}, {0, -1}, {1, 19}}) {
        VYX_SetEffectValue(record, word, 99);
        EXPECT_EQ(VYX_GetEffectValue(record, word), 0) << record << "," << word;
    }
}

TEST_F(Lifecycle, FinishIsSafeInEveryState) {
    // Finish runs twice on an empty engine and twice more around a buffer allocation. Each call
    // must succeed on whatever is held and leave the canvas and layers null.
    VYX_Finish();
    VYX_Finish();
    EXPECT_EQ(engine().records.size(), 0u);
    EXPECT_EQ(engine().bufferCount, 0);
    VYX_AddEffect(8, 0);
    ASSERT_EQ(VYX_InitBuffers_WH(8, 8), 1);
    VYX_Finish();
    EXPECT_EQ(engine().canvas, nullptr);
    EXPECT_EQ(engine().layers[0], nullptr);
    VYX_Finish();
}

TEST_F(Lifecycle, ReferenceSizeFollowsTheLoadedScript) {
    VYX_AddEffect(8, 0);
    ASSERT_EQ(VYX_InitBuffers_WH(640, 480), 1);
    // With no script loaded, the reference size is the requested size.
    EXPECT_EQ(engine().referenceWidth, 640);
    EXPECT_EQ(engine().referenceHeight, 480);
    VYX_Finish();

    auto bytes = vyxtest::ScriptBuilder(100, 301, 256, 256).record(8, {0}).bytes();
    ASSERT_EQ(VYX_LoadScriptFromMemory(bytes.data()), 1);
    ASSERT_EQ(VYX_InitBuffers_WH(640, 480), 1);
    // With a script loaded, the reference size comes from the script (256), while the buffers take
    // the requested 640.
    EXPECT_EQ(engine().referenceWidth, 256);
    EXPECT_EQ(engine().width, 640);
    ASSERT_EQ(VYX_InitBuffers(), 1);
    EXPECT_EQ(engine().width, 640);  // the last allocation's size
}

TEST_F(Lifecycle, UnusableBufferSizesAreRejected) {
    VYX_AddEffect(8, 0);
    // The rejected sizes are zero, a negative width, a height of 32769, a pixel count near three
    // billion and an INT32_MAX width. Each must leave the canvas unallocated.
    for (auto [w, h] : {std::pair{0, 8}, {8, 0}, {-4, 8}, {8, 32769}, {100000, 30000}, {INT32_MAX, 1}}) {
        EXPECT_EQ(VYX_InitBuffers_WH(w, h), 0) << w << "x" << h;
        EXPECT_EQ(engine().canvas, nullptr);
    }
    std::vector<uint32_t> pixels(4, 0x123456);
    // A zero width is refused before the photo is touched.
    EXPECT_EQ(VYX_ExecuteScriptOnImage(pixels.data(), 0, 4), 0);
    EXPECT_EQ(pixels[0], 0x123456u);
    VYX_ExecuteScript(pixels.data());  // without buffers: nothing happens
    EXPECT_EQ(pixels[0], 0x123456u);
}

TEST_F(Lifecycle, BufferSetsBeyondTheMachinesMemoryAreRejected) {
    // 260 blocks of 1.6 GB each: every block alone could be granted.
    auto bytes = vyxtest::ScriptBuilder(100, 301, 20000, 20000).bufferCount(256).record(8, {0}).bytes();
    ASSERT_EQ(VYX_LoadScriptFromMemory(bytes.data()), 1);
    // The set fails as a whole: nothing may stay half-allocated, so the canvas and every layer
    // slot are null afterwards.
    EXPECT_EQ(VYX_InitBuffers(), 0);
    EXPECT_EQ(engine().canvas, nullptr);
    for (uint8_t* layer : engine().layers) EXPECT_EQ(layer, nullptr);
}

TEST_F(Lifecycle, EmptyListRendersBlackAndKeepsPhotos) {
    auto bytes = vyxtest::ScriptBuilder(100, 301, 5, 3).bytes();
    ASSERT_EQ(VYX_LoadScriptFromMemory(bytes.data()), 1);
    ASSERT_EQ(VYX_InitBuffers(), 1);
    std::vector<uint32_t> pixels(15, 0xDEADBEEF);
    VYX_ExecuteScript(pixels.data());
    // With no records, the run still writes out all 5 x 3 canvas pixels, cleared to 0.
    for (uint32_t p : pixels) EXPECT_EQ(p, 0u);

    std::vector<uint32_t> photo(7 * 2);
    // The values differ in every byte, including the top one, so any change made by the run would
    // show.
    for (size_t i = 0; i < photo.size(); ++i) photo[i] = 0x01000000u * i + 0x00102030u;
    auto original = photo;
    ASSERT_EQ(VYX_ExecuteScriptOnImage(photo.data(), 7, 2), 1);
    EXPECT_EQ(photo, original);
    EXPECT_EQ(engine().canvas, nullptr);  // its own buffers are released
    EXPECT_FALSE(engine().onImage);
}

TEST_F(Lifecycle, DisabledRecordIsSkippedOnlyWhileDisabled) {
    VYX_AddEffect(8, 0);  // clear canvas
    std::vector<uint32_t> photo(4 * 4, 0x00A0B0C0);
    // Word 2 set to 1 disables the clearing record, so the photo passes through; set back to 0,
    // the record runs and pixel (1, 1) becomes 0.
    VYX_SetEffectValue(0, 2, 1);
    ASSERT_EQ(VYX_ExecuteScriptOnImage(photo.data(), 4, 4), 1);
    EXPECT_EQ(photo[5], 0x00A0B0C0u);
    VYX_SetEffectValue(0, 2, 0);
    ASSERT_EQ(VYX_ExecuteScriptOnImage(photo.data(), 4, 4), 1);
    EXPECT_EQ(photo[5], 0u);
}

TEST_F(Lifecycle, OnImageRunsAtEachImagesOwnSize) {
    VYX_AddEffect(8, 0);
    VYX_SetEffectValue(0, 2, 1);
    for (auto [w, h] : {std::pair{3, 5}, {40, 2}}) {
        std::vector<uint32_t> photo(w * h, 0x00FFFFFF);
        ASSERT_EQ(VYX_ExecuteScriptOnImage(photo.data(), w, h), 1);
        // The buffers follow each photo's own size in turn, and the record list is left as it was.
        EXPECT_EQ(engine().width, w);
        EXPECT_EQ(engine().height, h);
        EXPECT_EQ(engine().records.size(), 1u);
    }
}

TEST_F(Lifecycle, RewrittenIdWordCannotReachPastTheRecord) {
    VYX_AddEffect(8, 0);          // a 16-byte record
    VYX_SetEffectValue(0, 1, 1);  // now claims to be brush strokes (76 bytes)
    ASSERT_EQ(VYX_InitBuffers_WH(8, 8), 1);
    std::vector<uint32_t> pixels(64, 1);
    // The execution must not read the 60 bytes beyond the record that a brush-stroke record would
    // have. It still finishes and writes the canvas out, black in the first pixel.
    VYX_ExecuteScript(pixels.data());
    EXPECT_EQ(pixels[0], 0u);
}

// A load in the ready state keeps buffers of the new script's own geometry,
// so the next run draws; any other geometry releases them.
TEST_F(Lifecycle, LoadWhileReadyKeepsBuffersOfTheSameGeometry) {
    const auto noise = [](int32_t w, int32_t h, int32_t buffers) {
        return vyxtest::ScriptBuilder(100, 301, w, h).bufferCount(buffers).record(55, {5}).bytes();
    };
    struct Case {
        const char* what;
        int32_t width, height, buffers;
        bool kept;
    };
    for (const Case& c : {Case{"same geometry", 16, 8, 2, true}, Case{"other width", 17, 8, 2, false},
                          Case{"other height", 16, 9, 2, false}, Case{"other buffer count", 16, 8, 3, false}}) {
        SCOPED_TRACE(c.what);
        // Finish resets the engine so that every case starts from an empty state.
        VYX_Finish();
        const auto first = noise(16, 8, 2);
        ASSERT_EQ(VYX_LoadScriptFromMemory(first.data()), 1);
        ASSERT_EQ(VYX_InitBuffers(), 1);
        const auto second = noise(c.width, c.height, c.buffers);
        ASSERT_EQ(VYX_LoadScriptFromMemory(second.data()), 1);
        EXPECT_EQ(engine().canvas != nullptr, c.kept);
        std::vector<uint32_t> pixels(c.width * c.height, 0xDEADBEEF);
        VYX_ExecuteScript(pixels.data());
        // The run writes the caller's pixels only while buffers exist; with them released, the
        // 0xDEADBEEF fill stays.
        EXPECT_EQ(pixels[0] != 0xDEADBEEF, c.kept);
    }
}

// The lookup tables are built on first need: an engine nobody initialised
// draws the same strokes as one that was.
TEST(LookupTablesOnFirstNeed, UninitialisedEngineDrawsTheSameImage) {
    const auto render = [](bool initialise) {
        auto e = std::make_unique<vyx::Engine>();
        // Only one engine builds its tables up front; the other must build them when first needed.
        if (initialise) vyx::BuildLookupTables(e->tables);
        // Strokes, plasma, glow spots and height extrude read every table.
        for (const int32_t id : {1, 5, 20, 22}) {
            e->records.push_back(vyx::DefaultRecord(*vyx::FindEffectKind(id)));
            e->flags.push_back(0);
        }
        e->bufferCount = 1;
        e->randomMode = 1;
        EXPECT_TRUE(vyx::AllocateBuffers(*e, 64, 48));
        std::vector<uint32_t> pixels(64 * 48);
        vyx::ExecuteScript(*e, reinterpret_cast<uint8_t*>(pixels.data()));
        return pixels;
    };
    const std::vector<uint32_t> initialised = render(true);
    // A result that is not all black makes the equality check below meaningful.
    EXPECT_NE(initialised, std::vector<uint32_t>(64 * 48, 0));
    EXPECT_EQ(render(false), initialised);
}

// Scratch buffers B and C are part of every buffer set, yet no effect draws
// in them: after every kind has run, tileable and not, on a set allocated
// where a released one was, none of their pages is resident.
TEST(UnusedScratch, HoldsNoMemoryAfterEveryKindHasRun) {
    vyx::Engine e;
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        // Each kind appears twice, once with flag 0 and once with flag 1, so that both the clipped
        // and the wrapped paths run.
        for (uint8_t tileable : {0, 1}) {
            e.records.push_back(vyx::DefaultRecord(*vyx::FindEffectKind(id)));
            e.flags.push_back(tileable);
        }
    }
    e.bufferCount = 2;
    e.randomMode = 1;
    std::vector<uint32_t> pixels(300 * 200);
    for (int round = 0; round < 2; ++round) {
        // The second round allocates again over the first round's set, the case the header
        // describes.
        ASSERT_TRUE(vyx::AllocateBuffers(e, 300, 200));
        vyx::ExecuteScript(e, reinterpret_cast<uint8_t*>(pixels.data()));
    }
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Each scratch buffer holds (300 + 4) x (200 + 4) pixels of 4 bytes, that is 248,064 bytes. B
    // and C lie back to back, so one range of 496,128 bytes covers both.
    const size_t bytes = 2 * static_cast<size_t>(304 * 204 * 4);
    ASSERT_EQ(e.scratchC, e.scratchB + bytes / 2);
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    // mincore writes one byte per page, and bit 0 of that byte is set when the page is resident.
    ASSERT_EQ(mincore(e.scratchB, bytes, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }), 0);
    vyx::ReleaseBuffers(e);
}

}  // namespace
