// Loading scripts from files and memory, and rejecting malformed ones.
#include <gtest/gtest.h>
#include <ucl/ucl.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>

#include "engine/engine.h"
#include "engine/loader.h"
#include "engine/effect_kind.h"
#include "engine/vyx.h"
#include "library_fixture.h"
#include "script_builder.h"
#include "temp_path.h"

using vyxtest::ScriptBuilder;

namespace {

// Inherits the empty engine from LibraryTest. WriteFile lets the same bytes go through the file
// loader as well as the memory loader.
class Loader : public vyxtest::LibraryTest {
protected:
    std::string WriteFile(const std::vector<uint8_t>& bytes) {
        std::string path = vyxtest::TempPath("script.vys");
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
};

// Bytes count up from 7 and wrap at 256. A shifted or misaligned copy then fails memcmp. For
// example, 4 x 2 gives 32 bytes, 7 to 38.
std::vector<uint8_t> TestImage(int32_t width, int32_t height) {
    std::vector<uint8_t> image(width * height * 4);
    std::iota(image.begin(), image.end(), uint8_t{7});
    return image;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    EXPECT_EQ(ucl_init(), UCL_E_OK);
    // Incompressible data can grow, so the buffer gets an eighth plus 256 bytes of headroom. A 9 x
    // 5 image of 180 bytes gets 458. outLen goes in as the capacity and comes back as the packed
    // length.
    std::vector<uint8_t> out(data.size() + data.size() / 8 + 256);
    ucl_uint outLen = out.size();
    EXPECT_EQ(ucl_nrv2e_99_compress(data.data(), data.size(), out.data(), &outLen, nullptr, 10, nullptr, nullptr),
              UCL_E_OK);
    out.resize(outLen);
    return out;
}

// The three-record script of a 96-byte header (ids 4, 28, 57).
ScriptBuilder ThreeRecordScript() {
    // Header size 96, version 301, 256 x 256. Each record costs one flag byte, a 12-byte prefix
    // (words 0 to 2) and its words. That is 77, 25 and 25 bytes, so the records end at 96 + 127 =
    // 223.
    ScriptBuilder s(96, 301, 256, 256);
    s.defaultFlag(1).bufferCount(3);
    // Listed words start at word 3, which is why GetEffectValue(0, 3) reads 23482 below.
    s.record(4, {23482, 2784, 4, 64, 32, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50, 1});
    s.record(28, {149, 271, 89});
    s.record(57, {1, 100, 0});
    return s;
}

// In a 92-byte header the buffer count and random mode lie past the end, so the loader uses 1 and
// 0 instead. The records carry no flag bytes, so each one takes the header's default flag.
TEST_F(Loader, OldVersionHeaderGivesEveryRecordTheDefaultFlag) {
    ScriptBuilder s(92, 200, 64, 32);
    s.defaultFlag(1).bufferCount(7).randomMode(1);  // both beyond a 92-byte header
    for (int i = 0; i < 9; ++i) s.record(8, {0}, 0);
    auto bytes = s.bytes();
    // 92 header bytes plus 9 records of 12 prefix bytes and one word each, 236 bytes in all.
    ASSERT_EQ(bytes.size(), 92u + 9 * 16);  // no flag bytes
    ASSERT_EQ(VYX_LoadScriptFromMemory(bytes.data()), 1);
    EXPECT_EQ(engine().records.size(), 9u);
    for (uint8_t flag : engine().flags) EXPECT_EQ(flag, 1);
    EXPECT_EQ(engine().bufferCount, 1);
    EXPECT_EQ(engine().randomMode, 0);
    EXPECT_EQ(engine().width, 64);
    EXPECT_EQ(engine().height, 32);
}

TEST_F(Loader, MemoryCursorStandsPastTheLastRecord) {
    auto bytes = ThreeRecordScript().bytes();
    bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC, 0xDD});
    ASSERT_EQ(VYX_LoadScriptFromMemory(bytes.data()), 1);
    EXPECT_EQ(engine().memoryCursor, 223u);
    EXPECT_EQ(engine().bufferCount, 3);
    EXPECT_EQ(engine().flags, (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(VYX_GetEffectValue(0, 3), 23482);
    EXPECT_EQ(VYX_GetEffectValue(2, 4), 100);

    // The cursor goes on from there, and SetMemoryPointer moves it forward.
    uint8_t next[2];
    // ReadMemory continues from the cursor the load left. Each SetMemoryPointer call adds its
    // argument, so the cursor ends at 223 + 2 + 16 + 16 = 257.
    ReadMemory(next, 2);
    EXPECT_EQ(next[0], 0xAA);
    EXPECT_EQ(next[1], 0xBB);
    SetMemoryPointer(16);
    SetMemoryPointer(16);
    EXPECT_EQ(engine().memoryCursor, 223u + 2 + 32);
}

// Filling with 0xFF shows which fields a reader writes. A successful memory read also sets
// random_mode to 0 past a 96-byte header, and leaves the cursor at the header's end.
TEST_F(Loader, HeaderReadersCopyHeaderAndLeaveDestinationOnFailure) {
    auto bytes = ThreeRecordScript().bytes();
    vyx_script_header header;
    std::memset(&header, 0xFF, sizeof header);
    ASSERT_EQ(VYX_ReadScriptHeaderFromMemory(bytes.data(), &header), 1);
    EXPECT_EQ(header.header_size, 96);
    EXPECT_EQ(header.record_count, 3);
    EXPECT_EQ(header.width, 256);
    EXPECT_EQ(header.buffer_count, 3);
    EXPECT_EQ(header.random_mode, 0);  // beyond a 96-byte header
    EXPECT_EQ(engine().memoryCursor, 96u);

    ASSERT_EQ(VYX_ReadScriptHeaderFromFile(WriteFile(bytes).c_str(), &header), 1);
    EXPECT_EQ(header.height, 256);

    // Both failures, a missing file and a broken magic byte at offset 4, must leave the
    // destination byte for byte as it was.
    vyx_script_header untouched;
    std::memset(&untouched, 0xFF, sizeof untouched);
    header = untouched;
    EXPECT_EQ(VYX_ReadScriptHeaderFromFile("/nonexistent/script.vys", &header), 0);
    bytes[4] = 'X';
    EXPECT_EQ(VYX_ReadScriptHeaderFromMemory(bytes.data(), &header), 0);
    EXPECT_EQ(std::memcmp(&header, &untouched, sizeof header), 0);
}

// The header's named fields sit where the loader reads them.
TEST_F(Loader, HeaderFieldsByName) {
    const std::string script = std::string(VYX_SOURCE_DIR) + "/demos/data/volumetric.vys";
    vyx_script_header header;
    ASSERT_EQ(VYX_ReadScriptHeaderFromFile(script.c_str(), &header), 1);
    EXPECT_EQ(header.header_size, 100);
    EXPECT_EQ(std::string(header.magic, 4), "VYS2");
    EXPECT_EQ(header.version, 301);
    EXPECT_EQ(header.width, 256);
    EXPECT_EQ(header.height, 256);
    // The comment field comes back as a terminated C string.
    EXPECT_STREQ(header.comment, "VYX demo scripts: volumetric");
    EXPECT_EQ(header.buffer_count, 2);
    EXPECT_EQ(header.random_mode, 1);
    ASSERT_EQ(VYX_LoadScriptFromFile(script.c_str()), 1);
    EXPECT_EQ(header.record_count, static_cast<int32_t>(engine().records.size()));
}

// Record 23 defaults to 36 bytes (9 words), but only 32 are stored here. Word 0 becomes the
// default size, words 3 to 7 hold 3, 7, 9, 11 and 13, and the missing word 8 keeps its default of
// 0.
TEST_F(Loader, ShortRecordKeepsDefaultWords) {
    ScriptBuilder s(100, 301, 16, 16);
    s.record(23, {3, 7, 9, 11, 13}, 1, 32);  // 32 of the 36 default bytes
    ASSERT_EQ(VYX_LoadScriptFromFile(WriteFile(s.bytes()).c_str()), 1);
    EXPECT_EQ(VYX_GetEffectValue(0, 0), 36);
    EXPECT_EQ(VYX_GetEffectValue(0, 7), 13);
    EXPECT_EQ(VYX_GetEffectValue(0, 8), 0);
    EXPECT_EQ(engine().records[0].size(), 9u);
}

// An image record is a 56-byte, 14-word fixed part followed by the pixels. The listed words fill
// words 4 to 12, and the 4 x 2 image makes 56 + 32 = 88 bytes.
TEST_F(Loader, RawImageRecordFollowsItsWords) {
    const auto image = TestImage(4, 2);
    ScriptBuilder s(100, 301, 4, 2);
    s.imageRecord(40, {255, 1, 2, 3, 4, 5, 6, 7, 8}, image, false).record(29, {0});
    ASSERT_EQ(VYX_LoadScriptFromFile(WriteFile(s.bytes()).c_str()), 1);
    const vyx::Record& r = engine().records[0];
    ASSERT_EQ(r.size(), 22u);  // 88 bytes
    EXPECT_EQ(r[0], 88);
    EXPECT_EQ(r[3], 40);
    EXPECT_EQ(r[4], 255);
    EXPECT_EQ(0, std::memcmp(&r[14], image.data(), image.size()));
    EXPECT_EQ(engine().records[1][1], 29);
}

// Word 0 is the decoded size, 56 + 180 = 236, while word 13 keeps the packed length. The cursor
// ending at the script's size shows the loader stepped over exactly the packed bytes.
TEST_F(Loader, CompressedImageRecordIsDecoded) {
    const auto image = TestImage(9, 5);
    const auto packed = Compress(image);
    ScriptBuilder s(100, 301, 9, 5);
    s.imageRecord(47, {255, 0, 0, 0, 0xFFFFFF}, packed, true).record(29, {0});
    auto bytes = s.bytes();
    ASSERT_EQ(VYX_LoadScriptFromMemory(bytes.data()), 1);
    const vyx::Record& r = engine().records[0];
    EXPECT_EQ(r[0], 56 + 9 * 5 * 4);
    EXPECT_EQ(r[3], 40);
    EXPECT_EQ(r[13], static_cast<int32_t>(packed.size()));
    EXPECT_EQ(0, std::memcmp(&r[14], image.data(), image.size()));
    // The next record starts right after the compressed bytes.
    EXPECT_EQ(engine().records[1][1], 29);
    EXPECT_EQ(engine().memoryCursor, bytes.size());
}

// A second load replaces the list, so 3 records remain, not 6.
TEST_F(Loader, LoadingReplacesTheEarlierList) {
    auto bytes = ThreeRecordScript().bytes();
    ASSERT_EQ(VYX_LoadScriptFromMemory(bytes.data()), 1);
    ASSERT_EQ(VYX_LoadScriptFromMemory(bytes.data()), 1);
    EXPECT_EQ(engine().records.size(), 3u);
}

// The full script loads first, so every failing cut also shows that a failed load clears a list
// that was already loaded. Cuts run from 0 bytes up to one byte short.
TEST_F(Loader, TruncationAtAnyByteIsRejected) {
    const auto image = TestImage(3, 3);
    ScriptBuilder s(100, 301, 3, 3);
    s.record(1, {5, 6}).imageRecord(40, {}, image, false).imageRecord(47, {}, Compress(image), true).record(8, {0});
    const auto full = s.bytes();
    ASSERT_EQ(VYX_LoadScriptFromFile(WriteFile(full).c_str()), 1);
    for (size_t n = 0; n < full.size(); ++n) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + n);
        ASSERT_EQ(VYX_LoadScriptFromFile(WriteFile(cut).c_str()), 0) << "cut at " << n;
        EXPECT_TRUE(engine().records.empty());
    }
}

// The memory loader gets only a pointer. A case that fails only by running past the end is
// therefore tried through the file loader alone.
struct HostileCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool needsLength = false;  // a script in memory has no known end
};

std::vector<HostileCase> HostileScripts() {
    // ok() gives a valid 8 x 8 builder, and each case breaks one thing. Some are patched by index
    // after building.
    auto ok = [] { return ScriptBuilder(100, 301, 8, 8); };
    const auto image = TestImage(8, 8);
    // Four bytes short decodes one pixel fewer than 8 x 8 needs.
    std::vector<uint8_t> shortImage(image.begin(), image.end() - 4);
    std::vector<HostileCase> cases = {
        {"header size 7", ok().record(8, {0}).bytes()},
        {"header size 101", ok().record(8, {0}).bytes()},
        {"wrong magic", ok().record(8, {0}).bytes()},
        {"effect id 0", ok().record(0, {0}).bytes()},
        {"effect id 60", ok().record(60, {0}).bytes()},
        {"record larger than its default", ok().record(8, {0, 0}).bytes()},
        {"record smaller than its prefix", ok().record(8, {0}, 1, 12).bytes()},
        {"parameter bytes beyond the image record", ok().imageRecord(40, {}, image, false).bytes()},
        {"more records than stored", ok().record(8, {0}).recordCount(2).bytes(), true},
        {"negative record count", ok().recordCount(-1).bytes()},
        {"too many records", ok().recordCount(16385).bytes()},
        {"image decoding short", ok().imageRecord(47, {}, Compress(shortImage), true).bytes()},
        {"image stream garbage", ok().imageRecord(47, {}, std::vector<uint8_t>(40, 0x5A), true).bytes()},
        {"width 0", ScriptBuilder(100, 301, 0, 8).record(8, {0}).bytes()},
        {"negative height", ScriptBuilder(100, 301, 8, -8).record(8, {0}).bytes()},
        {"height beyond the row table", ScriptBuilder(100, 301, 1, 40000).record(8, {0}).bytes()},
        {"buffer size overflowing", ScriptBuilder(100, 301, 65536, 32768).record(8, {0}).bytes()},
        {"257 layer buffers", ok().bufferCount(257).record(8, {0}).bytes()},
        {"negative layer buffers", ok().bufferCount(-1).record(8, {0}).bytes()},
    };
    // These patches depend on the order of the list above; reordering the cases would patch the
    // wrong one. Case 7's offset is 100 header bytes, 1 flag byte and the 12-byte prefix.
    auto setWord = [](std::vector<uint8_t>& b, size_t offset, int32_t v) { std::memcpy(&b[offset], &v, 4); };
    setWord(cases[0].bytes, 0, 7);
    setWord(cases[1].bytes, 0, 101);
    cases[2].bytes[7] = '3';
    setWord(cases[7].bytes, 100 + 1 + 12, 44);  // word 3 of the image record
    return cases;
}

// Every malformed script must return 0 and leave no records, from a file and, where possible, from
// memory.
TEST_F(Loader, MalformedScriptsAreRejected) {
    for (const auto& c : HostileScripts()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VYX_LoadScriptFromFile(WriteFile(c.bytes).c_str()), 0);
        EXPECT_TRUE(engine().records.empty());
        if (c.needsLength) continue;
        EXPECT_EQ(VYX_LoadScriptFromMemory(c.bytes.data()), 0);
        EXPECT_TRUE(engine().records.empty());
    }
}

// Random corruption of a valid script: every load either succeeds with a
// list of whole records or fails with an empty list; the sanitizer build
// catches any read or write outside the file's bytes.
TEST_F(Loader, CorruptedScriptsLoadWholeOrNotAtAll) {
    // This valid script mixes plain records, a short record, both image kinds and a record with no
    // words.
    const auto image = TestImage(6, 5);
    ScriptBuilder s(100, 301, 6, 5);
    s.bufferCount(2).record(1, {5, 6, 7}).imageRecord(47, {}, Compress(image), true).record(23, {1, 2}, 1, 28);
    s.imageRecord(40, {}, image, false).record(59, {});
    const auto valid = s.bytes();
    uint32_t state = 12345;
    // A fixed-seed linear congruential generator makes every round reproducible, so a failing
    // round number can be replayed. It uses the state's bits from 8 up.
    auto next = [&state](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    for (int round = 0; round < 1000; ++round) {
        auto bytes = valid;
        // Each round overwrites 1 to 4 random bytes. About one round in four also truncates the
        // script to a random shorter length.
        for (uint32_t flips = 1 + next(4); flips > 0; --flips) bytes[next(bytes.size())] = static_cast<uint8_t>(next(256));
        if (next(4) == 0) bytes.resize(next(bytes.size()));
        const bool loaded = VYX_LoadScriptFromFile(WriteFile(bytes).c_str()) == 1;
        const auto& records = engine().records;
        if (!loaded) {
            ASSERT_TRUE(records.empty()) << "round " << round;
            continue;
        }
        for (const auto& r : records) {
            const auto* kind = vyx::FindEffectKind(r[1]);
            ASSERT_NE(kind, nullptr) << "round " << round;
            // Image records exceed their kind's default size, so this only checks a lower bound.
            // Word 0 must still match the record's real byte size.
            ASSERT_GE(r.size() * 4, static_cast<size_t>(kind->size)) << "round " << round;
            ASSERT_EQ(static_cast<size_t>(r[0]), r.size() * 4) << "round " << round;
        }
    }
}

// Compressed images expand far beyond the script's size: a script whose
// records would not fit in memory is refused before they are allocated.
TEST(LoaderMemory, RecordsBeyondTheMemoryLimitAreRefused) {
    // This test uses its own engine and calls LoadScript directly with a byte limit. The limit
    // counts decoded record bytes: two records of 56 + 64 = 120 bytes fit in 240, but not in 239.
    const auto image = TestImage(4, 4);
    const auto bytes = ScriptBuilder(100, 301, 4, 4)
                           .imageRecord(40, {}, Compress(image), true)
                           .imageRecord(47, {}, Compress(image), true)
                           .bytes();
    const uint64_t twoImageRecords = 2 * (56 + image.size());
    auto e = std::make_unique<vyx::Engine>();
    vyx::ScriptBytes in{bytes.data(), bytes.size(), 0};
    EXPECT_TRUE(vyx::LoadScript(*e, in, twoImageRecords));
    // The first load advanced the cursor, so it has to be reset before the same bytes are loaded
    // again.
    in.pos = 0;
    EXPECT_FALSE(vyx::LoadScript(*e, in, twoImageRecords - 1));
    EXPECT_TRUE(e->records.empty());
}

TEST_F(Loader, MissingFileIsRejected) {
    EXPECT_EQ(VYX_LoadScriptFromFile("/nonexistent/script.vys"), 0);
    // A null path is refused rather than opened.
    EXPECT_EQ(VYX_LoadScriptFromFile(nullptr), 0);
}

}  // namespace
