// The console demos, run as programs in a fresh directory holding copies of
// their data files. Each output is compared with the same work done here
// through the library's functions.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/vyx.h"
#include "script_builder.h"

namespace fs = std::filesystem;

namespace {

// Demo inputs are read from here and copied into each test's own directory, so a demo never writes
// beside the originals.
const fs::path kDemoData = fs::path(VYX_SOURCE_DIR) / "demos" / "data";
const fs::path kDemoBinaries = VYX_BINARY_DIR;

// Pixels are kept top row first, the order the engine's buffers use, so a BMP read from disk can
// be compared with a render byte for byte.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // top row first, 4 bytes a pixel
};

// Reads the 32-bit bottom-up BMP the demos write.
Image ReadBmp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    Image image;
    // A file shorter than the 54-byte header, or one without the "BM" tag, gives an empty 0 by 0
    // image, which fails the width check in ExpectSameImage.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return image;
    // Width and height are read from offsets 18 and 22 of the header.
    std::memcpy(&image.width, &bytes[18], 4);
    std::memcpy(&image.height, &bytes[22], 4);
    const size_t row = static_cast<size_t>(image.width) * 4;
    // Pixel data must start right after the 54-byte header and fill the rest exactly. For example,
    // 256 by 256 gives rows of 1024 bytes and a file of 54 + 1024 * 256 = 262198 bytes. A negative
    // height, meaning a top-down BMP, is rejected.
    if (image.width < 0 || image.height < 0 || bytes.size() != 54 + row * image.height) return {};
    image.pixels.resize(row * image.height);
    for (int32_t y = 0; y < image.height; ++y) {
        // The file stores the bottom row first, so file row height - 1 - y becomes image row y.
        std::memcpy(&image.pixels[y * row], &bytes[54 + (image.height - 1 - y) * row], row);
    }
    return image;
}

struct Header {
    int32_t width = 0;
    int32_t height = 0;
};

// Words 4 and 5 of the 25-word script header are taken as the width and height. The array starts
// zeroed, so words the call leaves unwritten read as 0.
Header ScriptSize(const fs::path& script) {
    int32_t words[25] = {};
    VYX_ReadScriptHeaderFromFile(script.c_str(), words);
    return {words[4], words[5]};
}

Image LoadPhoto(const fs::path& photo) {
    Image image;
    // Any result other than 1 from the dimension query gives an empty image. The pixel buffer is
    // then sized and zeroed before the loader fills it.
    if (VYX_GetJPGImageDimensions(photo.c_str(), &image.width, &image.height) != 1) return image;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    VYX_LoadJPGImage(photo.c_str(), image.pixels.data());
    return image;
}

// Renders the loaded script at its own size, as the file demos do.
Image RenderLoadedScript(int32_t width, int32_t height) {
    Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 0)};
    VYX_InitBuffers();
    VYX_ExecuteScript(image.pixels.data());
    return image;
}

struct DemoRun {
    // Stays -1 when popen fails or the demo does not exit normally, so a crash can never pass as
    // status 0.
    int status = -1;
    std::string out;
};

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vyx-demo-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, which is why the string's own buffer is passed.
        // Each test gets a new, empty directory.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // The library is set up once per test and torn down in TearDown, before the directory is
        // removed.
        VYX_Initialize();
    }
    void TearDown() override {
        VYX_Finish();
        fs::remove_all(dir);
    }

    void CopyData(std::initializer_list<const char*> names) const {
        // copy_file throws when the source is missing or the target already exists.
        for (const char* name : names) fs::copy_file(kDemoData / name, dir / name);
    }

    // Runs the demo with the temporary directory as its current directory.
    DemoRun RunDemo(const char* name) const {
        // Changing directory first makes the demo's relative file names resolve inside the test
        // directory.
        const std::string command = "cd '" + dir.string() + "' && '" + (kDemoBinaries / name).string() + "'";
        DemoRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return run;
        char buffer[256];
        // Stdout is read in 256-byte chunks until end of file, so the whole output is captured
        // however long it is.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
        const int status = pclose(pipe);
        // pclose returns a wait status, and only a normal exit is turned into an exit code.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    // Lists every name in the directory except the inputs copied in, which leaves only what the
    // demo created.
    std::set<std::string> FilesWritten(std::initializer_list<const char*> inputs) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
        for (const char* input : inputs) names.erase(input);
        return names;
    }

    fs::path dir;
};

void ExpectSameImage(const Image& actual, const Image& expected) {
    // Sizes are asserted first, so pixels are compared only when the buffers are the same length.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    EXPECT_TRUE(actual.pixels == expected.pixels) << "pixels differ";
}

TEST_F(DemoTest, FramesDemoWritesTwentyFiveFramesOfAGrowingWord) {
    CopyData({"volumetric.vys"});
    const DemoRun run = RunDemo("frames-demo");
    EXPECT_EQ(run.status, 0);
    // With its input present, the demo prints 25 asterisks followed by one newline.
    EXPECT_EQ(run.out, std::string(25, '*') + "\n");

    std::set<std::string> expectedNames;
    for (int n = 1; n <= 25; ++n) {
        char name[32];
        // The %02d format gives the names output_01.bmp through output_25.bmp.
        std::snprintf(name, sizeof name, "output_%02d.bmp", n);
        expectedNames.insert(name);
    }
    EXPECT_EQ(FilesWritten({"volumetric.vys"}), expectedNames);

    // Frame n is rendered with word 7 of record 1 raised 10 times n - 1.
    const Header size = ScriptSize(kDemoData / "volumetric.vys");
    ASSERT_EQ(VYX_LoadScriptFromFile((kDemoData / "volumetric.vys").c_str()), 1);
    const int32_t loaded = VYX_GetEffectValue(1, 7);
    Image first;
    // Only frames 1, 7, 13, 19 and 25 are rendered here. Frame 25, for example, sets the word to
    // loaded + 240.
    for (int n = 1; n <= 25; n += 6) {
        SCOPED_TRACE(n);
        VYX_SetEffectValue(1, 7, loaded + 10 * (n - 1));
        const Image expected = RenderLoadedScript(size.width, size.height);
        char name[32];
        std::snprintf(name, sizeof name, "output_%02d.bmp", n);
        ExpectSameImage(ReadBmp(dir / name), expected);
        // Frame 1's image is kept so that each later frame can be shown to differ from it.
        if (n == 1) first = expected;
        else EXPECT_NE(expected.pixels, first.pixels) << "the growing word changes nothing";
    }
}

TEST_F(DemoTest, PhotoDemoRunsTheScriptOverThePhotoAtThePhotosSize) {
    CopyData({"bricks2.vys", "flower.jpg"});
    const DemoRun run = RunDemo("photo-demo");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FilesWritten({"bricks2.vys", "flower.jpg"}), std::set<std::string>{"output.bmp"});

    Image expected = LoadPhoto(kDemoData / "flower.jpg");
    const Header script = ScriptSize(kDemoData / "bricks2.vys");
    // The script names a size of its own; the photo's wins.
    EXPECT_TRUE(script.width != expected.width || script.height != expected.height);
    ASSERT_EQ(VYX_LoadScriptFromFile((kDemoData / "bricks2.vys").c_str()), 1);
    // A copy of the untouched photo is kept to prove the script changed it.
    const std::vector<uint8_t> photo = expected.pixels;
    ASSERT_EQ(VYX_ExecuteScriptOnImage(expected.pixels.data(), expected.width, expected.height), 1);
    EXPECT_NE(expected.pixels, photo) << "the script leaves the photo as it was";
    ExpectSameImage(ReadBmp(dir / "output.bmp"), expected);
}

TEST_F(DemoTest, BuildDemoDrawsItsBuiltScriptOverThePhoto) {
    CopyData({"flower.jpg"});
    const DemoRun run = RunDemo("build-demo");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FilesWritten({"flower.jpg"}), std::set<std::string>{"output.bmp"});

    // Both word changes land on record 0: 500 strokes, circles at their default.
    // The records' seed 0 does not restart the generators, whose state lives as
    // long as the process: start them as the demo's fresh process does.
    vyx::TheEngine().random = {};
    Image expected = LoadPhoto(kDemoData / "flower.jpg");
    ASSERT_EQ(VYX_AddEffect(1, 1), 1);
    ASSERT_EQ(VYX_AddEffect(2, 1), 1);
    VYX_SetEffectValue(0, 4, 500);
    // Kind 2's default word 4 is 40, while kind 1's is 80. So record 0 is the one moved to 500,
    // and record 1 keeps its 40.
    EXPECT_EQ(VYX_GetEffectValue(1, 4), 40);
    ASSERT_EQ(VYX_ExecuteScriptOnImage(expected.pixels.data(), expected.width, expected.height), 1);
    ExpectSameImage(ReadBmp(dir / "output.bmp"), expected);
}

TEST_F(DemoTest, FileDemoRendersTheScriptAtItsOwnSize) {
    CopyData({"cords.vys"});
    const DemoRun run = RunDemo("file-demo");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FilesWritten({"cords.vys"}), std::set<std::string>{"output.bmp"});

    const Header size = ScriptSize(kDemoData / "cords.vys");
    ASSERT_EQ(VYX_LoadScriptFromFile((kDemoData / "cords.vys").c_str()), 1);
    const Image expected = RenderLoadedScript(size.width, size.height);
    // Guards against both sides being blank and matching only because nothing was drawn.
    EXPECT_NE(expected.pixels, std::vector<uint8_t>(expected.pixels.size(), 0)) << "an empty picture";
    ExpectSameImage(ReadBmp(dir / "output.bmp"), expected);
}

TEST_F(DemoTest, MemoryDemoRendersTheScriptItCarries) {
    const DemoRun run = RunDemo("memory-demo");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FilesWritten({}), std::set<std::string>{"output.bmp"});

    // The same script, built here from its table of words.
    const std::vector<uint8_t> script =
        vyxtest::ScriptBuilder(96, 301, 256, 256)
            .defaultFlag(1)
            .bufferCount(3)
            .record(4, {23482, 2784, 4, 64, 32, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50, 1})
            .record(28, {149, 271, 89})
            .record(57, {1, 100, 0})
            .bytes();
    // The byte count is checked before loading, so any change in the builder's layout fails here
    // rather than inside the render.
    ASSERT_EQ(script.size(), 223u);
    ASSERT_EQ(VYX_LoadScriptFromMemory(script.data()), 1);
    ExpectSameImage(ReadBmp(dir / "output.bmp"), RenderLoadedScript(256, 256));
}

// Missing inputs end a demo quietly with status 0 and no output file.
TEST_F(DemoTest, MissingInputsEndQuietly) {
    struct Case {
        const char* demo;
        std::vector<const char*> present;
        const char* out;
    };
    // Each case lists the demo, the inputs left in place and the output expected. frames-demo
    // without its script prints only the newline, with no asterisks.
    const Case cases[] = {
        {"frames-demo", {}, "\n"},
        {"photo-demo", {}, ""},
        {"photo-demo", {"bricks2.vys"}, ""},
        {"photo-demo", {"flower.jpg"}, ""},
        {"build-demo", {}, ""},
        {"file-demo", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.demo) + " with " + std::to_string(c.present.size()) + " inputs");
        // All cases share one directory, so it is emptied before each case.
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
        for (const char* name : c.present) fs::copy_file(kDemoData / name, dir / name);
        const DemoRun run = RunDemo(c.demo);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir)) left.insert(entry.path().filename().string());
        // Only the inputs copied in may remain: no output file is written and no input is removed.
        EXPECT_EQ(left, std::set<std::string>(c.present.begin(), c.present.end()));
    }
}

}  // namespace
