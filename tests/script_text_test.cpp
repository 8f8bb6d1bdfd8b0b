// Script text: compiling, dumping, exact round trips, errors, and the tool.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <ucl/ucl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>

#include "engine/engine.h"
#include "engine/loader.h"
#include "engine/vyx.h"
#include "image_input.h"
#include "script_files.h"
#include "script_text.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// A fresh directory per test, removed afterwards.
class ScriptText : public ::testing::Test {
protected:
    // Each test gets a directory named after it, cleared first so that files left by an earlier
    // run cannot show up in Entries().
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) / ("script_text_" + std::string(info->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Relative image names in a script are read from dir_; the error cases expect full paths under
    // it.
    vyx::tool::ImageFiles Images() const { return {dir_.string(), vyx::tool::ReadImageFile}; }

    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    // EXPECT rather than ASSERT: a failed compile is reported with the compiler's message, and the
    // caller goes on with whatever vys then holds.
    Bytes Compile(const std::string& text) const {
        Bytes vys;
        std::string error;
        EXPECT_TRUE(vyx::tool::CompileScriptText(text, "script.txt", Images(), vys, error)) << error;
        return vys;
    }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        // Sorted so that comparisons with a fixed list do not depend on directory order.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

std::string Dump(const Bytes& vys) {
    std::string text, error;
    EXPECT_TRUE(vyx::tool::DumpScriptText(vys, text, error)) << error;
    return text;
}

// Loads bytes with the engine's own loader into a private engine.
std::unique_ptr<vyx::Engine> Load(const Bytes& vys) {
    // The caller owns the result and reads its records directly; a failed load is recorded, but
    // the engine is still returned.
    auto e = std::make_unique<vyx::Engine>();
    vyx::ScriptBytes in{vys.data(), vys.size(), 0};
    EXPECT_TRUE(vyx::LoadScript(*e, in));
    return e;
}

// Appends each word's four bytes in host byte order.
void Put(Bytes& out, std::initializer_list<int32_t> words) {
    for (int32_t w : words) {
        const auto* p = reinterpret_cast<const uint8_t*>(&w);
        out.insert(out.end(), p, p + 4);
    }
}

// A header of `size` bytes; the comment is given as raw bytes.
Bytes Header(int32_t size, int32_t version, int32_t count, int32_t width, int32_t height, int32_t defaultFlag,
             const std::string& comment, int32_t buffers = 0, int32_t randomMode = 0) {
    Bytes h;
    // Seven words, then 64 comment bytes and two more words: 92 bytes end after the comment, 96
    // also hold buffers, and 100 hold the random mode.
    Put(h, {size, 0x32535956, version, count, width, height, defaultFlag});
    Bytes text(64, 0);
    // Bytes past the comment's terminator, embedded zeros included, are copied as given, and the
    // rest stay zero.
    std::memcpy(text.data(), comment.data(), comment.size());
    h.insert(h.end(), text.begin(), text.end());
    Put(h, {buffers, randomMode});
    // Cuts the 100 built bytes to the requested size, or pads a larger size with zeros.
    h.resize(size);
    return h;
}

// Pixels whose four bytes all differ, the fourth byte included.
Bytes TestPixels(int32_t width, int32_t height) {
    Bytes pixels(width * height * 4);
    // Bytes count up from 3 and wrap at 256; a 4 x 2 picture gets 3 .. 34, so no two bytes of a
    // pixel are equal.
    std::iota(pixels.begin(), pixels.end(), uint8_t{3});
    return pixels;
}

Bytes Compress(const Bytes& data) {
    EXPECT_EQ(ucl_init(), UCL_E_OK);
    // Leaves room for input that grows rather than shrinks; n then returns the stream's real
    // length.
    Bytes out(data.size() + data.size() / 8 + 256);
    ucl_uint n = out.size();
    // Level 10 of NRV2E; EmbeddedImagesDecodeToTheFilePixels compares this stream byte for byte
    // with what the compiler embedded.
    EXPECT_EQ(ucl_nrv2e_99_compress(data.data(), data.size(), out.data(), &n, nullptr, 10, nullptr, nullptr), UCL_E_OK);
    out.resize(n);
    return out;
}

// Three effects, all tileable, the last chosen by id; the expected bytes in
// MemoryDemoScriptCompilesToItsBytes follow it word by word.
const std::string kMemoryDemoText = R"(# the memory demo's script
header-size 96
version 301
width 256
height 256
default-flag 1
comment "Written by the VYX team"
buffers 3

effect brush-curves tileable
  w3 = 23482 2784 4 64 32 1 255 255 255 255 0 0 0 0 50 1
effect tinted-greyscale tileable w3 = 149 271 89
effect 57 tileable   # soft-blur by id
  w3 = 1 w4 = 100 w5 = 0
)";

TEST_F(ScriptText, MemoryDemoScriptCompilesToItsBytes) {
    Bytes expected = Header(96, 301, 3, 256, 256, 1, "Written by the VYX team", 3);
    // A 96-byte header of version 301 is followed by one flag byte per effect; random-mode is not
    // stored.
    expected.insert(expected.end(), {1, 1, 1});
    // 76 bytes: the size, id and disabled words plus the sixteen w3 values, 19 words in all.
    Put(expected, {76, 4, 0, 23482, 2784, 4, 64, 32, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50, 1});
    // tinted-greyscale is stored as id 28, in 24 bytes.
    Put(expected, {24, 28, 0, 149, 271, 89});
    Put(expected, {24, 57, 0, 1, 100, 0});
    const Bytes vys = Compile(kMemoryDemoText);
    ASSERT_EQ(vys, expected);
    // 96 header bytes + 3 flag bytes + 76 + 24 + 24 = 223.
    ASSERT_EQ(vys.size(), 223u);

    ASSERT_EQ(VYX_Initialize(), 1);
    ASSERT_EQ(VYX_LoadScriptFromMemory(vys.data()), 1);
    const vyx::Engine& e = vyx::TheEngine();
    // The loader consumed exactly the script's 223 bytes.
    EXPECT_EQ(e.memoryCursor, 223u);
    EXPECT_EQ(e.bufferCount, 3);
    EXPECT_EQ(e.randomMode, 0);
    EXPECT_EQ(e.flags, (Bytes{1, 1, 1}));
    // Effect 0's word 4 is the second value listed after w3; effect 2's word 4 is the w4 = 100 of
    // the effect given by id 57.
    EXPECT_EQ(VYX_GetEffectValue(0, 4), 2784);
    EXPECT_EQ(VYX_GetEffectValue(2, 4), 100);
    VYX_Finish();
}

TEST_F(ScriptText, OldHeaderStoresNoFlagBytes) {
    std::string text = "header-size 92\nversion 200\nwidth 16\nheight 16\ndefault-flag 1\n";
    for (int i = 0; i < 9; ++i) text += "effect invert\n";
    const Bytes vys = Compile(text);
    // Version 200 stores no flag bytes, so the nine 16-byte records follow the 92-byte header
    // directly.
    ASSERT_EQ(vys.size(), 92u + 9 * 16);
    ASSERT_EQ(VYX_Initialize(), 1);
    ASSERT_EQ(VYX_LoadScriptFromMemory(vys.data()), 1);
    const vyx::Engine& e = vyx::TheEngine();
    EXPECT_EQ(e.memoryCursor, vys.size());
    // Every flag comes from default-flag, and with no buffers word stored the engine reports one
    // buffer.
    EXPECT_EQ(e.flags, Bytes(9, 1));
    EXPECT_EQ(e.bufferCount, 1);
    EXPECT_EQ(e.randomMode, 0);
    VYX_Finish();
}

// Every text compiles, dumps, and compiles again to the same bytes, which
// the engine loads.
TEST_F(ScriptText, RoundTripsKeepEveryByte) {
    const Bytes pixels = TestPixels(4, 2);
    // The image cases embed this 4 x 2 file by name, matching their width 4 and height 2.
    ASSERT_EQ(VYX_SaveBMPImage(Path("pic.bmp").c_str(), pixels.data(), 4, 2), 1);
    const std::string header4x2 = "version 301\nwidth 4\nheight 2\n";
    const std::string cases[] = {
        // 92-byte header of version 200: no flag bytes.
        "header-size 92\nversion 200\nwidth 64\nheight 48\ndefault-flag 1\ncomment \"old\"\n"
        "effect brush-strokes w4 = 300\neffect plasma-clouds\neffect gamma w3 = 80\n",
        // 96- and 100-byte headers, odd flag values, negative and hex words.
        "header-size 96\nversion 301\nwidth 32\nheight 32\nbuffers 2\n"
        "effect zoom tileable=3 disabled=7 w3 = -5 0xFFFFFFFF\neffect border w4 = 0x00FF00\n",
        "width 8\nheight 8\nrandom-mode 1\nbuffers 256\neffect noise-octaves tileable disabled\n",
        // Short records, one cutting a word in two.
        "width 8\nheight 8\neffect light-relief size=32 w3 = 9\neffect brush-strokes size=18 w4 = 80\n"
        "effect clear-canvas size=16\n",
        // Odd header size, comment bytes after the terminator, trailing bytes.
        "header-size 93\nwidth 8\nheight 8\nbuffers 2\ncomment \"a\\x00b\\\"q\\\\\\xFF\"\neffect invert\n"
        "trailing-data\n  AAEC\nend\n",
        // Embedded images: raw and compressed from a file, inline, short records.
        header4x2 + "effect image-layer tileable image \"pic.bmp\"\n  w4 = 200\neffect invert\n",
        header4x2 + "effect image-layer-2 image \"pic.bmp\" compressed w12 = 3\neffect invert\n",
        header4x2 + "effect image-layer size=16 size-field=-1\n  image-data raw\n"
                    "    AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=  # bytes 0 .. 31\n  end\n",
        header4x2 + "effect image-layer-2 size=44 image \"pic.bmp\"\n",
    };
    // For each text: compile it, dump the bytes, compile the dump and dump again. The second bytes
    // must equal the first and the second dump the first, so dumping loses nothing and is stable.
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const Bytes first = Compile(text);
        const std::string dumped = Dump(first);
        const Bytes second = Compile(dumped);
        EXPECT_EQ(second, first);
        EXPECT_EQ(Dump(second), dumped);
    }
}

// The dump names the words in comments; the named text still compiles to the same bytes.
TEST_F(ScriptText, DumpNamesTheWordsOfEveryKind) {
    std::string text = "width 16\nheight 16\n";
    // Ids 40 and 47 are the image effects, which need an image; every other id gets w3 = 7, and
    // defaults fill the rest.
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        if (id != 40 && id != 47) text += "effect " + std::to_string(id) + " w3 = 7\n";
    }
    const Bytes vys = Compile(text);
    const std::string dumped = Dump(vys);
    EXPECT_EQ(Compile(dumped), vys);
    for (const std::string part :
         {"effect brush-strokes\n  w3 = 7 80 40 45 1 255 255 255 255 0 0 0 0 0 50 1\n  # w3 seed, w4 count, w5 length,",
          "w18 spacing\n", "effect border\n  w3 = 7 16777215 255 0 0 4\n  # w3 thickness, w4 colour, w5 opacity, "
          "w6 x-offset, w7 y-offset, w8 blend\n"}) {
        // The expected parts show defaults filling the words after w3, plus a comment line naming
        // each word.
        EXPECT_NE(dumped.find(part), std::string::npos) << part;
    }
    // A record cut short is named only as far as it is stored.
    const std::string shortDump = Dump(Compile("width 8\nheight 8\neffect border size=20 w3 = 2 3\n"));
    // size=20 stores words 0 .. 4, so only w3 and w4 are named.
    EXPECT_NE(shortDump.find("  w3 = 2 3\n  # w3 thickness, w4 colour\n"), std::string::npos) << shortDump;
}

TEST_F(ScriptText, ShortRecordsLoadWithTheirDefaults) {
    const Bytes vys = Compile("width 8\nheight 8\neffect light-relief size=32 w3 = 9\n"
                              "effect border size=18 w4 = 0xFF00AB\n");
    // A 100-byte header, two flag bytes, then both records at their cut sizes.
    ASSERT_EQ(vys.size(), 100u + 2 + 32 + 18);
    int32_t stored;
    // Offset 102 is the first record's size word, which keeps the cut size 32.
    std::memcpy(&stored, vys.data() + 102, 4);
    EXPECT_EQ(stored, 32);
    auto e = Load(vys);
    ASSERT_EQ(e->records.size(), 2u);
    // The loader widens the cut record to its kind's full nine words, rewrites the size word and
    // fills word 8 from the default.
    EXPECT_EQ(e->records[0].size(), 9u);  // 36 bytes, the default size
    EXPECT_EQ(e->records[0][0], 36);
    EXPECT_EQ(e->records[0][3], 9);
    EXPECT_EQ(e->records[0][8], 0);
    // Word 4's low two bytes are stored; the upper two come from the default.
    EXPECT_EQ(vys[150], 0xAB);
    EXPECT_EQ(vys[151], 0x00);
    EXPECT_EQ(e->records[1][4], 0xFF00AB);
    // 16711851 is 0xFF00AB written in decimal.
    EXPECT_NE(Dump(vys).find("effect border size=18\n  w3 = 1 16711851\n"), std::string::npos);
}

TEST_F(ScriptText, EmbeddedImagesDecodeToTheFilePixels) {
    const Bytes pixels = TestPixels(4, 2);
    ASSERT_EQ(VYX_SaveBMPImage(Path("pic.bmp").c_str(), pixels.data(), 4, 2), 1);
    // The same pixels as a 24-bit top-down BMP (fourth bytes become 0).
    Bytes bmp24{'B', 'M'};
    // A file header with file size 0 and pixels at offset 54, then a 40-byte info header: width 4,
    // height -2 for top-down rows, one plane, 24 bits, no compression and 24 image bytes.
    Put(bmp24, {0, 0, 54, 40, 4, -2});
    bmp24.insert(bmp24.end(), {1, 0, 24, 0});
    Put(bmp24, {0, 24, 0, 0, 0, 0});
    Bytes opaque = pixels;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Rows are 12 bytes, already a multiple of four, so no padding is written; each
            // pixel's fourth byte is dropped and expected back as 0.
            bmp24.insert(bmp24.end(), pixels.begin() + (y * 4 + x) * 4, pixels.begin() + (y * 4 + x) * 4 + 3);
            opaque[(y * 4 + x) * 4 + 3] = 0;
        }
    }
    std::ofstream(Path("pic24.bmp"), std::ios::binary).write(reinterpret_cast<const char*>(bmp24.data()), bmp24.size());

    const Bytes vys = Compile("width 4\nheight 2\n"
                              "effect image-layer image \"pic.bmp\" compressed\n"
                              "effect image-layer-2 image \"pic24.bmp\"\n"
                              "effect gamma w3 = 42\n");
    auto e = Load(vys);
    ASSERT_EQ(e->records.size(), 3u);
    const Bytes packed = Compress(pixels);
    for (int i = 0; i < 2; ++i) {
        const vyx::Record& r = e->records[i];
        // Both image records load as 88 bytes, 56 fixed bytes then the 32 pixel bytes, whichever
        // form they were stored in.
        EXPECT_EQ(r[0], 88);
        EXPECT_EQ(r[3], 40);
        const Bytes image(reinterpret_cast<const uint8_t*>(r.data()) + 56, reinterpret_cast<const uint8_t*>(r.data()) + 88);
        EXPECT_EQ(image, i == 0 ? pixels : opaque);
    }
    // Word 13 holds the compressed stream's length, and 0 for the raw record.
    EXPECT_EQ(e->records[0][13], static_cast<int32_t>(packed.size()));
    EXPECT_EQ(e->records[1][13], 0);
    EXPECT_EQ(e->records[2][3], 42);
    // Stored: header, flags, compressed record, raw record, gamma record.
    EXPECT_EQ(vys.size(), 100u + 3 + 56 + packed.size() + 56 + 32 + 16);
    // The stream starts after the 100-byte header, the 3 flag bytes and the 56 fixed bytes, at
    // offset 159.
    EXPECT_TRUE(std::equal(packed.begin(), packed.end(), vys.begin() + 159));
}

TEST_F(ScriptText, JpegImagesEmbedAsTheLibraryDecodesThem) {
    const std::string photo = std::string(VYX_SOURCE_DIR) + "/tests/data/chelsea.jpg";
    Bytes pixels(451 * 300 * 4);
    // The expected pixels are what the engine's JPEG loader produces, so the compiler must embed
    // exactly the decoded pixels.
    ASSERT_EQ(VYX_LoadJPGImage(photo.c_str(), pixels.data()), 1);
    const Bytes vys = Compile("width 451\nheight 300\neffect image-layer image \"" + photo + "\" compressed\n");
    auto e = Load(vys);
    const auto* image = reinterpret_cast<const uint8_t*>(e->records[0].data()) + 56;
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), image));
}

// Bytes no compiler of ours would write but the engine loads: the dump
// keeps them all.
TEST_F(ScriptText, DumpKeepsHandMadeOddities) {
    const Bytes pixels = TestPixels(4, 2);
    Bytes packed = Compress(pixels);
    packed.insert(packed.end(), {9, 9, 9});  // past the end of the stream
    // Version 400, default flag 0x101, bytes after the comment's terminator, and random mode 7.
    Bytes vys = Header(100, 400, 3, 4, 2, 0x101, std::string("hi\0junk\x01", 8), 0, 7);
    // Flag values other than 0 and 1.
    vys.insert(vys.end(), {200, 1, 0});
    Put(vys, {32, 23, 5, 1, 2, 3, 4, 5});  // a 32-byte record of a 36-byte kind
    // An image-layer-2 record whose size word is 12345, followed by its compressed stream with
    // extra bytes after it.
    Put(vys, {12345, 47, 0, 40, 1, 2, 3, 4, 5, 6, 7, 8, 9, static_cast<int32_t>(packed.size())});
    vys.insert(vys.end(), packed.begin(), packed.end());
    Put(vys, {16, 8, 0, 2});
    // A 16-byte record of id 8, then two trailing bytes after the last record.
    vys.insert(vys.end(), {0xAB, 0xCD});

    auto e = Load(vys);
    // The short record's missing word 8 loads as 0.
    EXPECT_EQ(e->records[0][8], 0);
    const std::string text = Dump(vys);
    EXPECT_NE(text.find("comment \"hi\\x00junk\\x01\""), std::string::npos) << text;
    EXPECT_NE(text.find("effect light-relief tileable=200 disabled=5 size=32"), std::string::npos) << text;
    EXPECT_NE(text.find("effect image-layer-2 tileable size-field=12345"), std::string::npos) << text;
    // Compiling the dump must rebuild every one of these bytes.
    EXPECT_EQ(Compile(text), vys);
}

TEST_F(ScriptText, DumpRejectsWhatTheEngineRejects) {
    const Bytes good = Compile("width 4\nheight 2\neffect gamma\n");
    Bytes badMagic = good, bigHeader = good, badId = good, longRecord = good, cut = good;
    // Each copy breaks one thing: the magic; the header size, set to 101; the id at offset 105,
    // after the 100-byte header and one flag byte, set to 60; gamma's 16-byte size word, set to
    // 20; or the last byte, cut off. Empty input is tried too.
    badMagic[4] = 'X';
    bigHeader[0] = 101;
    badId[101 + 4] = 60;
    longRecord[101] = 20;
    cut.pop_back();
    for (const Bytes& vys : {badMagic, bigHeader, badId, longRecord, cut, Bytes{}}) {
        std::string text, error;
        EXPECT_FALSE(vyx::tool::DumpScriptText(vys, text, error));
        // A failed dump must also say why.
        EXPECT_FALSE(error.empty());
    }
}

struct BadText {
    std::string text;
    std::string error;
};

TEST_F(ScriptText, ErrorsNameTheLineAndLeaveNoFile) {
    const Bytes pixels = TestPixels(3, 2);
    ASSERT_EQ(VYX_SaveBMPImage(Path("small.bmp").c_str(), pixels.data(), 3, 2), 1);
    const std::string head = "width 4\nheight 2\n";  // lines 1 and 2
    // Each message begins with the script's name and the line of the fault; the case missing width
    // and height names no line.
    const BadText cases[] = {
        {head + "effect brush-strok\n", "script.txt:3: unknown effect 'brush-strok' (did you mean 'brush-strokes'?)"},
        {head + "effect 60\n", "script.txt:3: unknown effect id 60 (ids are 1 .. 59)"},
        {head + "effect\n", "script.txt:3: 'effect' needs an effect name or id"},
        {head + "effect gamma\n  w4 = 1\n", "script.txt:4: w4 is not a word of gamma (words 3 .. 3)"},
        {head + "effect gamma w3 = 1 2\n", "script.txt:3: w4 is not a word of gamma (words 3 .. 3)"},
        {head + "effect gamma w2 = 1\n", "script.txt:3: w2 is not a word of gamma (words 3 .. 3)"},
        {head + "effect gamma w3 = abc\n", "script.txt:3: w3 = needs a value"},
        {head + "effect gamma w3 = 12x\n", "script.txt:3: bad number '12x' for w3"},
        {head + "effect gamma w3 = 2147483648\n", "script.txt:3: number 2147483648 for w3 is out of range"},
        {head + "effect gamma w3 = 1\nw3 = 2\n", "script.txt:4: w3 set twice (first on line 3)"},
        {head + "effect gamma w3\n", "script.txt:3: w3 needs '= VALUE'"},
        {head + "effect gamma colour\n", "script.txt:3: unknown item 'colour' in effect gamma"},
        {head + "effect gamma tileable=256\n", "script.txt:3: tileable must lie in 0 .. 255"},
        {head + "effect brush-strokes\n size=80\n", "script.txt:4: size=80: brush-strokes stores 16 .. 76 bytes"},
        {head + "effect light-relief size=32\n  w8 = 1\n",
         "script.txt:4: w8 lies beyond the 32 bytes stored for this effect"},
        {head + "effect brush-strokes size=18\n  w4 = 0x10000\n",
         "script.txt:4: w4 is only partly stored (size=18); its upper bytes must stay those of the default 0x50"},
        {"header-size 92\n" + head + "buffers 3\n", "script.txt:4: buffers does not fit in a 92-byte header; "
                                                    "raise header-size"},
        {"header-size 96\n" + head + "random-mode 1\n", "script.txt:4: random-mode does not fit in a 96-byte "
                                                        "header; raise header-size"},
        {"header-size 120\n", "script.txt:1: header-size must lie in 8 .. 100 (scripts use 92, 96 or 100)"},
        {head + "width 5\n", "script.txt:3: 'width' given twice (first on line 1)"},
        {head + "effect gamma\nheight 3\n", "script.txt:4: header field 'height' after the first effect"},
        {head + "buffers 257\n", "script.txt:3: buffers must lie in 0 .. 256 (0 means 1)"},
        {"width 4\nheight 0\n", "script.txt:1: 4 x 0 is not a usable image size"},
        {"width 4\n", "script.txt: width and height must be given"},
        {"version 200\n" + head + "effect gamma tileable\n",
         "script.txt:4: version 200 stores no tileable flags; default-flag applies to every effect"},
        {head + "comment \"" + std::string(65, 'x') + "\"\n", "script.txt:3: the comment is longer than 64 bytes"},
        {head + "comment \"open\n", "script.txt:3: unterminated string"},
        {head + "comment plain\n", "script.txt:3: the comment must be a quoted string"},
        {head + "frobnicate 3\n", "script.txt:3: unknown keyword 'frobnicate'"},
        {head + "effect gamma image \"small.bmp\"\n", "script.txt:3: gamma carries no image"},
        {head + "effect image-layer\n", "script.txt:3: image-layer needs an image: image \"FILE\" or image-data"},
        {head + "effect image-layer image \"small.bmp\"\n",
         "script.txt:3: image 'small.bmp' is 3 x 2 but the script is 4 x 2"},
        {head + "effect image-layer image \"none.bmp\"\n",
         "script.txt:3: cannot read image '" + Path("none.bmp") + "' (No such file or directory)"},
        {head + "effect image-layer image \"script.txt\"\n",
         "script.txt:3: image '" + Path("script.txt") + "': not a PNG, JPEG or BMP file"},
        {head + "effect image-layer w13 = 5\n",
         "script.txt:3: w13 of image-layer is the compressed length; it comes from the image"},
        {head + "effect image-layer w3 = 5\n", "script.txt:3: w3 of image-layer is its stored length; set size= instead"},
        {head + "effect image-layer size=60 image \"small.bmp\"\n",
         "script.txt:3: size=60: image-layer stores 16 .. 56 bytes"},
        {head + "effect image-layer\n  image-data raw\n  AAAA\n  end\n",
         "script.txt:4: raw image data holds 3 bytes; a 4 x 2 script needs 32"},
        {head + "effect image-layer\n  image-data compressed\n  AAAA\n  end\n",
         "script.txt:4: compressed image data does not decode to a 4 x 2 image"},
        {head + "effect image-layer\n  image-data raw\n  AA!A\n", "script.txt:5: bad base64 character '!'"},
        {head + "effect image-layer\n  image-data raw\n  AAA\n  end\n",
         "script.txt:4: base64 data is cut short or badly padded"},
        {head + "effect image-layer\n  image-data raw\n  AAAA\n", "script.txt:4: data block is not closed with 'end'"},
        {head + "trailing-data\nend\neffect gamma\n", "script.txt:5: effect after trailing-data"},
    };
    // An existing output must survive a failed compile untouched.
    std::ofstream(Path("kept.vys")) << "old";
    for (const BadText& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText("script.txt", c.text);
        std::string error;
        EXPECT_FALSE(vyx::tool::CompileScriptFile(Path("script.txt"), Path("out.vys"), error));
        // Path("script.txt") without its last ten characters is the directory with its separator,
        // so the expected message starts with the script's full path.
        EXPECT_EQ(error, Path("script.txt").substr(0, Path("script.txt").size() - 10) + c.error);
        // A second compile onto an existing file must fail the same way and leave that file as it
        // was.
        EXPECT_FALSE(vyx::tool::CompileScriptFile(Path("script.txt"), Path("kept.vys"), error));
        // No out.vys and no other new file may remain after a failed compile.
        EXPECT_EQ(Entries(), (std::vector<std::string>{"kept.vys", "script.txt", "small.bmp"}));
    }
    std::ifstream kept(Path("kept.vys"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
}

TEST_F(ScriptText, CompressedImageNeedsItsLengthWordStored) {
    const Bytes pixels = TestPixels(4, 2);
    ASSERT_EQ(VYX_SaveBMPImage(Path("pic.bmp").c_str(), pixels.data(), 4, 2), 1);
    std::string error;
    Bytes vys;
    EXPECT_FALSE(vyx::tool::CompileScriptText("width 4\nheight 2\neffect image-layer size=48\n"
                                              "image \"pic.bmp\" compressed\n",
                                              "s.txt", Images(), vys, error));
    // size=48 stores words 0 .. 11, so word 13, at bytes 52 .. 55, has no room.
    EXPECT_EQ(error, "s.txt:4: a compressed image needs w13 stored to hold its length; use the full size=56");
}

// Runs the built tool; returns its exit status, with stdout and stderr.
int RunTool(const std::string& args, std::string& out, std::string& err, const fs::path& dir) {
    // The shell sends both streams to files in dir; they are read back and removed so that they
    // never show up in Entries().
    const std::string command = std::string(VYX_TOOL_PATH) + " " + args + " >" + (dir / "stdout").string() +
                                " 2>" + (dir / "stderr").string();
    const int status = std::system(command.c_str());
    auto slurp = [](const fs::path& p) {
        std::ifstream f(p);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    out = slurp(dir / "stdout");
    err = slurp(dir / "stderr");
    fs::remove(dir / "stdout");
    fs::remove(dir / "stderr");
    // Returns the exit code, or -1 when the tool did not exit normally, as when it is stopped by a
    // signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ScriptText, ToolCompilesDumpsAndReportsUsage) {
    std::string out, err;
    // Help and listing commands exit 0, usage mistakes exit 2, and failed compiles or dumps exit
    // 1.
    EXPECT_EQ(RunTool("--help", out, err, dir_), 0);
    EXPECT_NE(out.find("compile SCRIPT.txt OUT.vys"), std::string::npos);
    EXPECT_NE(out.find("dump IN.vys [-o FILE]"), std::string::npos);
    EXPECT_EQ(RunTool("help", out, err, dir_), 0);
    EXPECT_EQ(RunTool("help dump", out, err, dir_), 0);
    EXPECT_EQ(RunTool("effects", out, err, dir_), 0);
    EXPECT_NE(out.find("\nTransforms, image layers and blurs\n"), std::string::npos) << out;
    const std::string imageLayer2 = " 47  image-layer-2                the image layer again, whose unread words default";
    EXPECT_NE(out.find(imageLayer2 + " otherwise\n"), std::string::npos) << out;
    // An extra argument or an id beyond 59 is a usage error.
    EXPECT_EQ(RunTool("effects extra", out, err, dir_), 2);
    EXPECT_EQ(RunTool("effects 60", out, err, dir_), 2);
    EXPECT_EQ(RunTool("effects 53", out, err, dir_), 0);
    for (const std::string part : {"effect 53 border (Transforms, image layers and blurs), 36 bytes, words 3 .. 8\n"
                                   "a border of one colour around the picture\n\n",
                                   "w8    blend             4",
                                   "values: 0 add, 1 average, 2 screen", "clamped up to max(width, height) / 2"}) {
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    }
    EXPECT_EQ(RunTool("", out, err, dir_), 2);
    EXPECT_EQ(RunTool("frobnicate", out, err, dir_), 2);
    EXPECT_NE(err.find("unknown command 'frobnicate'"), std::string::npos);
    EXPECT_EQ(RunTool("compile only-one.txt", out, err, dir_), 2);
    EXPECT_NE(err.find("usage: vyx compile SCRIPT.txt OUT.vys"), std::string::npos);
    EXPECT_EQ(RunTool("dump", out, err, dir_), 2);
    EXPECT_EQ(RunTool("dump a.vys -x", out, err, dir_), 2);

    WriteText("memory.txt", kMemoryDemoText);
    const std::string script = Path("memory.txt"), vys = Path("memory.vys"), text = Path("memory.dump");
    EXPECT_EQ(RunTool("compile " + script + " " + vys, out, err, dir_), 0) << err;
    std::vector<uint8_t> compiled;
    ASSERT_TRUE(vyx::ReadWholeFile(vys.c_str(), compiled));
    // The tool's output must equal an in-process compile of the same text.
    EXPECT_EQ(compiled, Compile(kMemoryDemoText));
    EXPECT_EQ(RunTool("dump " + vys, out, err, dir_), 0);
    EXPECT_EQ(out, Dump(compiled));
    EXPECT_EQ(RunTool("dump " + vys + " -o " + text, out, err, dir_), 0);
    // With -o, the dump goes to the file and nothing goes to stdout.
    EXPECT_TRUE(out.empty());
    std::vector<uint8_t> dumped;
    ASSERT_TRUE(vyx::ReadWholeFile(text.c_str(), dumped));
    EXPECT_EQ(std::string(dumped.begin(), dumped.end()), Dump(compiled));

    WriteText("bad.txt", "width 4\nheight 2\neffect brush-strok\n");
    EXPECT_EQ(RunTool("compile " + Path("bad.txt") + " " + Path("bad.vys"), out, err, dir_), 1);
    EXPECT_EQ(err, "vyx compile: " + Path("bad.txt") + ":3: unknown effect 'brush-strok' (did you mean 'brush-strokes'?)\n");
    // The failed compile leaves no output file behind.
    EXPECT_FALSE(fs::exists(Path("bad.vys")));
    // The text script is not a compiled script, so dumping it fails.
    EXPECT_EQ(RunTool("dump " + script, out, err, dir_), 1);
    EXPECT_NE(err.find("not a VYX script"), std::string::npos);
}

}  // namespace
