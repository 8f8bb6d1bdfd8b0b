// The vyx tool's commands (render, apply, animate, info): their results
// against the library run in this process, their errors, parallel and
// sharded runs, image files and whole-or-nothing writes.
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/wait.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "commands.h"
#include "engine/loader.h"
#include "engine/script_format.h"
#include "engine/vyx.h"
#include "tool_folder.h"
#include "files.h"
#include "image_input.h"
#include "image_output.h"
#include "progress.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using vyx::tool::Image;
using vyxtest::ToolRun;

namespace {

// Every path is built from VYX_SOURCE_DIR, so the tests read the demo scripts and photos where
// they are in the source tree. kCords needs no input image, which lets tests compare the tool's
// output with RenderHere. kBricks is the script the apply tests run over photos.
const std::string kDemoData = std::string(VYX_SOURCE_DIR) + "/demos/data/";
const std::string kCords = kDemoData + "cords.vys";     // 400 x 300, drawn from nothing
const std::string kBricks = kDemoData + "bricks2.vys";  // drawn over a photo

// A read that fails is recorded as a non-fatal failure naming the path, and the vector comes back
// as ReadWholeFile left it. The byte comparison that follows then fails as well, and the test does
// not stop.
Bytes ReadBytes(const std::string& path) {
    Bytes bytes;
    EXPECT_TRUE(vyx::ReadWholeFile(path.c_str(), bytes)) << path;
    return bytes;
}

// The first three bytes of each pixel: what every output format keeps.
Bytes Colours(const Bytes& pixels) {
    // Steps four bytes at a time and keeps the first three of each. For example, 8 bytes of two
    // pixels become 6 bytes. The size is expected to be a multiple of four.
    Bytes rgb;
    for (size_t i = 0; i < pixels.size(); i += 4) rgb.insert(rgb.end(), pixels.begin() + i, pixels.begin() + i + 3);
    return rgb;
}

// A decode that fails records the path and the decoder's message, and returns a default Image.
// Later width, height or pixel checks on it then fail too, so the test does not abort at this
// point.
Image Decode(const std::string& path) {
    Image image;
    std::string error;
    EXPECT_TRUE(vyx::tool::DecodeImageFile(path, image, error)) << path << ": " << error;
    return image;
}

// Frames of the script at its own size rendered by the library in this
// process, as an animation client does: one load, and word `word` of record
// `record` set to each value in turn before each run.
std::vector<Image> AnimateHere(const std::string& script, int32_t record, int32_t word,
                               const std::vector<int32_t>& values) {
    // The library calls run in a fixed order: initialise, read the header for the script's own
    // size, load, set up buffers, run once per value, then finish. A negative record skips setting
    // the word, so the frames differ only in that.
    VYX_Initialize();
    vyx_script_header header{};
    EXPECT_TRUE(VYX_ReadScriptHeaderFromFile(script.c_str(), &header));
    EXPECT_TRUE(VYX_LoadScriptFromFile(script.c_str()));
    EXPECT_TRUE(VYX_InitBuffers());
    std::vector<Image> frames;
    // The script is loaded once, and only the one word changes between runs. Each frame therefore
    // shows that word's effect alone, as the animate command is expected to produce.
    for (const int32_t value : values) {
        if (record >= 0) VYX_SetEffectValue(record, word, value);
        // Each frame gets a fresh buffer of width × height × 4 bytes taken from the header. The
        // width is widened to size_t before the multiplication, so large sizes do not overflow
        // int.
        frames.push_back(Image{header.width, header.height, Bytes(static_cast<size_t>(header.width) * header.height * 4)});
        VYX_ExecuteScript(frames.back().pixels.data());
    }
    VYX_Finish();
    return frames;
}

// Record -1 means no word is set, and a single value gives a single frame: a plain render at the
// script's own size.
Image RenderHere(const std::string& script) { return AnimateHere(script, -1, 0, {0}).front(); }

// The script runs in place over the decoded photo, at the photo's size. No header is read and no
// buffers are set up here, unlike AnimateHere.
Image ApplyHere(const std::string& script, const std::string& photo) {
    Image image = Decode(photo);
    VYX_Initialize();
    EXPECT_TRUE(VYX_LoadScriptFromFile(script.c_str()));
    EXPECT_TRUE(VYX_ExecuteScriptOnImage(image.pixels.data(), image.width, image.height));
    VYX_Finish();
    return image;
}

// The fixture comes from ToolFolderTest, which supplies the temporary folder (Path, Entries,
// WriteText, Slurp) and Run. Run starts the tool and returns its exit status and what it wrote to
// standard output and standard error.
class Cli : public vyxtest::ToolFolderTest {
protected:
    // Photos of three formats and sizes: two JPEGs, a PNG and a BMP.
    std::vector<std::string> MakePhotos() const {
        // The four inputs cover three decoders: two JPEGs, the cords render written as PNG by the
        // tool's writer, and the same pixels as a BMP from the library's saver. Their base names
        // differ, so their outputs cords.png and cords-bmp.png do not collide.
        fs::copy_file(kDemoData + "flower.jpg", Path("flower.jpg"));
        fs::copy_file(std::string(VYX_SOURCE_DIR) + "/tests/data/chelsea.jpg", Path("chelsea.jpg"));
        const Image cords = RenderHere(kCords);
        std::string error;
        EXPECT_TRUE(vyx::tool::WriteImageFile(Path("cords.png"), vyx::tool::ImageFormat::kPng, cords, error));
        EXPECT_TRUE(VYX_SaveBMPImage(Path("cords-bmp.bmp").c_str(), cords.pixels.data(), cords.width, cords.height));
        return {Path("flower.jpg"), Path("chelsea.jpg"), Path("cords.png"), Path("cords-bmp.bmp")};
    }
};

// Puts a space before each word, so the result can follow a script path directly. An empty list
// gives an empty string.
std::string Joined(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += " " + w;
    return s;
}

// A plain substring test. Error checks use it so that the expected text may be only part of a
// longer message.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One script is written in each output format. .png, a name without an extension and both PNG
// levels must decode to the library's own colours. BMP and JPEG outputs must match, byte for byte,
// what the library's savers write for the same pixels.
TEST_F(Cli, RenderWritesEachFormatWithTheLibrarysPixels) {
    const Image expected = RenderHere(kCords);
    ASSERT_EQ(Run("render " + kCords + " -o " + Path("c.png") + " -q").status, 0);
    ASSERT_EQ(Run("render " + kCords + " -o " + Path("noext") + " -q").status, 0);
    ASSERT_EQ(Run("render " + kCords + " -o " + Path("c.bmp") + " -q").status, 0);
    ASSERT_EQ(Run("render " + kCords + " -o " + Path("c.JPEG") + " -q").status, 0);
    ASSERT_EQ(Run("render " + kCords + " -o " + Path("fast.png") + " --png-level fast -q").status, 0);
    ASSERT_EQ(Run("render " + kCords + " -o " + Path("small.png") + " --png-level small -q").status, 0);
    // An unknown --png-level counts as a command-line error (status 2), and no file is created for
    // it.
    EXPECT_EQ(Run("render " + kCords + " -o " + Path("huge.png") + " --png-level huge -q").status, 2);
    EXPECT_FALSE(fs::exists(Path("huge.png")));
    for (const std::string name : {"c.png", "noext", "fast.png", "small.png"}) {
        const Image png = Decode(Path(name));
        EXPECT_EQ(png.width, 400);
        EXPECT_EQ(png.height, 300);
        EXPECT_EQ(Colours(png.pixels), Colours(expected.pixels)) << name;
    }
    // The tool's BMP is compared with a BMP saved here from the same pixels. The tool must
    // therefore produce exactly the library's BMP bytes, not just an equivalent image.
    EXPECT_TRUE(VYX_SaveBMPImage(Path("here.bmp").c_str(), expected.pixels.data(), 400, 300));
    EXPECT_EQ(ReadBytes(Path("c.bmp")), ReadBytes(Path("here.bmp")));
    EXPECT_TRUE(VYX_SaveJPGImage(Path("here.jpg").c_str(), expected.pixels.data(), 400, 300));
    EXPECT_EQ(ReadBytes(Path("c.JPEG")), ReadBytes(Path("here.jpg")));
}

// --size overrides the script's 400 × 300. Under -q a successful run leaves standard error empty.
TEST_F(Cli, RenderAtAnotherSize) {
    const ToolRun run = Run("render " + kCords + " -o " + Path("big.png") + " --size 640x200 -q");
    ASSERT_EQ(run.status, 0) << run.err;
    // -q must silence everything on success; only errors may reach standard error.
    EXPECT_TRUE(run.err.empty());
    const Image image = Decode(Path("big.png"));
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 200);
}

// In the cases below, status 2 marks misuse of the command line (bad option, size or extension)
// and status 1 marks a file that cannot be read or written. Every message starts with the file it
// concerns.
TEST_F(Cli, ErrorsNameTheProblemAndWriteNothing) {
    WriteText("text.vys", "not a script at all");
    const Bytes cords = ReadBytes(kCords);
    // A copy of cords cut at 200 bytes, which the tool must report as ending inside record 1.
    std::ofstream(Path("cut.vys"), std::ios::binary).write(reinterpret_cast<const char*>(cords.data()), 200);
    // cords.vys: a 100-byte header and four flag bytes before record 0.
    Bytes unknownId = cords;
    const int32_t id = 77;
    // The header is 100 bytes and four flag bytes follow, so record 0 starts at byte 104. Its id
    // is word kRecordId, four bytes each. The value is written in the machine's own byte order,
    // the same order the tool reads.
    std::memcpy(unknownId.data() + 104 + 4 * vyx::kRecordId, &id, sizeof id);
    std::ofstream(Path("id77.vys"), std::ios::binary)
        .write(reinterpret_cast<const char*>(unknownId.data()), static_cast<std::streamsize>(unknownId.size()));
    WriteText("afile", "x");
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // The PNG destination shared by most cases. None of them may create it.
    const std::string out = " -o " + Path("out.png");
    const Case cases[] = {
        {"render " + kCords + " -o " + Path("out.gif"), 2, "out.gif: unknown image file type '.gif'"},
        {"render " + Path("missing.vys") + out, 1, "missing.vys: cannot read the script (No such file"},
        {"render " + Path("text.vys") + out, 1, "text.vys: not a VYX script"},
        {"render " + Path("cut.vys") + out, 1, "cut.vys: the script ends at byte 200, inside record 1"},
        {"render " + Path("id77.vys") + out, 1, "id77.vys: record 0: effect id 77 does not exist"},
        {"apply " + Path("id77.vys") + " " + kDemoData + "flower.jpg" + out, 1, "id77.vys: record 0: effect id 77"},
        {"animate " + Path("id77.vys") + " --record 0 --word 3 --step 1 --frames 2 -o " + Path("a.webp"), 1,
         "id77.vys: record 0: effect id 77"},
        {"render " + kCords + out + " --size 640", 2, "bad --size '640'"},
        {"render " + kCords + out + " --size 0x10", 2, "bad --size '0x10'"},
        {"render " + kCords + out + " --size 10x-3", 2, "bad --size '10x-3'"},
        {"render " + kCords + out + " --size 10x40000", 2, "cannot hold an image of 10 x 40000"},
        {"render " + kCords + " -o " + Path("afile/out.png"), 1, "cannot write in the folder"},
        {"render " + kCords, 2, "usage: vyx render SCRIPT.vys -o OUT"},
        {"render " + kCords + out + " --bogus", 2, "--bogus"},
        {"info " + Path("cut.vys"), 1, "cut.vys: the script ends at byte 200, inside record 1"},
        {"info " + Path("id77.vys"), 1, "id77.vys: record 0: effect id 77 does not exist"},
        {"info " + Path("missing.vys"), 1, "missing.vys: cannot read the script"},
    };
    // Each case runs alone. Status and message are checked separately, so a right message with a
    // wrong status still fails.
    for (const Case& c : cases) {
        const ToolRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, c.message)) << c.args << "\n" << run.err;
    }
    // Only the four inputs made above may remain. No failing run may leave an output or a
    // temporary file behind.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"afile", "cut.vys", "id77.vys", "text.vys"}));
}

// Failed runs must not touch files already at their destination. A render of a script holding only
// its 4-byte magic, and an apply over a photo replaced by text, both fail. The old contents stay,
// and the output folder gains no files.
TEST_F(Cli, FailedRunsLeaveExistingFilesAlone) {
    const std::vector<std::string> photos = MakePhotos();
    WriteText("cut.vys", "VYS2");
    fs::create_directories(Path("out"));
    WriteText("out/flower.png", "old result");
    WriteText("old.png", "old render");
    EXPECT_EQ(Run("render " + Path("cut.vys") + " -o " + Path("old.png")).status, 1);
    EXPECT_EQ(Slurp(Path("old.png")), "old render");
    WriteText("flower.jpg", "no longer a photo");
    EXPECT_EQ(Run("apply " + kBricks + " " + Path("flower.jpg") + " -o " + Path("out") + " -q").status, 1);
    EXPECT_EQ(Slurp(Path("out/flower.png")), "old result");
    EXPECT_EQ(Entries("out"), std::vector<std::string>{"flower.png"});
}

// The folder name carries the process id, so test processes running at the same time do not share
// it. It is removed before and after use.
TEST(CliFiles, WritesAreWholeOrNothing) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("vyx_cli_files_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string target = (dir / "image.png").string();
    std::ofstream(target) << "complete old file";
    std::string error;
    // A writer that fails half-way: the old file stays, no temporary remains.
    EXPECT_FALSE(vyx::tool::WriteThroughTemporary(
        target,
        [](const std::string& temporary, std::string& why) {
            std::ofstream(temporary) << "half of a new";
            // The comma operator stores the reason first and then returns false, as a writer that
            // fails part-way would.
            return why = "disk full", false;
        },
        error));
    EXPECT_EQ(error, "disk full");
    const Bytes fresh = {1, 2, 3};
    // After both the failed and the successful write, the folder must hold only image.png. Neither
    // call may leave its temporary behind.
    EXPECT_TRUE(vyx::tool::WriteFileAtomically(target, fresh, error)) << error;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"image.png"});
    EXPECT_EQ(ReadBytes(target), fresh);
    // WriteFileAtomically itself does not create folders; a missing parent folder makes it fail.
    EXPECT_FALSE(vyx::tool::WriteFileAtomically((dir / "none" / "x.png").string(), fresh, error));
    fs::remove_all(dir);
}

// Width 257 gives rows of 1028 bytes. The channel values i·7/3, cut to 8 bits, wrap around through
// the range; for example, i = 5 gives 11. The fourth byte is 0, which is what decoding yields, so
// the whole buffer can be compared.
TEST(CliFiles, PngRoundTripKeepsEveryPixel) {
    // Every value in every channel, at a size whose rows are not aligned.
    Image image{257, 3, Bytes(257 * 3 * 4)};
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (i % 4 == 3) ? 0 : static_cast<uint8_t>(i * 7 / 3);
    // ::testing::TempDir with the process id keeps parallel test processes from sharing the file.
    const std::string path = ::testing::TempDir() + "vyx_cli_roundtrip_" + std::to_string(getpid()) + ".png";
    std::string error;
    ASSERT_TRUE(vyx::tool::WriteImageFile(path, vyx::tool::ImageFormat::kPng, image, error)) << error;
    const Image back = Decode(path);
    EXPECT_EQ(back.width, 257);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, image.pixels);
    Bytes again;
    // Encoding the decoded image again must reproduce the file byte for byte, so the PNG encoder
    // is deterministic for the same pixels.
    ASSERT_TRUE(vyx::tool::EncodePng(back, again, error));
    EXPECT_EQ(again, ReadBytes(path));
    fs::remove(path);
}

// A PNG of another colour type, as other tools write them.
Bytes EncodeOtherPng(uint8_t colourType, const Bytes& samples, uint32_t width, uint32_t height) {
    // libspng encodes a PNG of the given colour type, 8 bits per sample, into memory. The buffer
    // it returns is copied into the result and then freed here with std::free.
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = colourType;
    spng_set_ihdr(ctx, &ihdr);
    EXPECT_EQ(spng_encode_image(ctx, samples.data(), samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    size_t length = 0;
    int err = 0;
    auto* buffer = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &length, &err));
    Bytes png(buffer, buffer + length);
    std::free(buffer);
    spng_ctx_free(ctx);
    return png;
}

// Decoding other PNG colour types must give the tool's four-byte B, G, R, fourth layout.
TEST(CliFiles, PngPhotosOfOtherColourTypes) {
    const std::string path = ::testing::TempDir() + "vyx_cli_grey_" + std::to_string(getpid()) + ".png";
    struct Case {
        uint8_t colourType;
        Bytes samples;
        Bytes pixels;  // B, G, R, fourth
    };
    // Grey 128 becomes 128, 128, 128 with 0. RGBA 10, 20, 30 with alpha 0 becomes 30, 20, 10, 0:
    // the order is reversed and alpha is dropped.
    const Case cases[] = {
        {SPNG_COLOR_TYPE_GRAYSCALE, {0, 128, 255}, {0, 0, 0, 0, 128, 128, 128, 0, 255, 255, 255, 0}},
        // Alpha is not kept: the colours come through as stored.
        {SPNG_COLOR_TYPE_TRUECOLOR_ALPHA,
         {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255},
         {30, 20, 10, 0, 60, 50, 40, 0, 90, 80, 70, 0}},
    };
    for (const Case& c : cases) {
        const Bytes png = EncodeOtherPng(c.colourType, c.samples, 3, 1);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
        const Image image = Decode(path);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.pixels, c.pixels) << int(c.colourType);
    }
    fs::remove(path);
}

// The output format follows the extension, without regard to case. A name with no extension is PNG
// even when its folder has a dot, as in dir.d/a. Only the last extension counts, so a.png.txt is
// refused.
TEST(CliFiles, OutputFormatsByExtension) {
    using vyx::tool::ImageFormat;
    const std::pair<std::string, ImageFormat> known[] = {{"a.png", ImageFormat::kPng},
                                                         {"dir.d/a", ImageFormat::kPng},
                                                         {"a.JPG", ImageFormat::kJpeg},
                                                         {"a.jpeg", ImageFormat::kJpeg},
                                                         {"a.bmp", ImageFormat::kBmp}};
    for (const auto& [name, format] : known) {
        ImageFormat found{};
        std::string error;
        EXPECT_TRUE(vyx::tool::FormatOfOutput(name, found, error)) << name;
        EXPECT_EQ(found, format) << name;
    }
    for (const std::string name : {"a.gif", "a.webp", "a.png.txt"}) {
        ImageFormat found{};
        std::string error;
        EXPECT_FALSE(vyx::tool::FormatOfOutput(name, found, error)) << name;
        EXPECT_TRUE(Contains(error, "unknown image file type")) << error;
    }
}

// The same four photos run with one worker and with three must give the same names and the same
// bytes in every format. The order in which workers finish must not change any output.
TEST_F(Cli, ApplyInParallelWritesTheSameBytes) {
    const std::vector<std::string> photos = MakePhotos();
    for (const std::string format : {"png", "jpg", "bmp"}) {
        const std::string one = Path("one-" + format), three = Path("three-" + format);
        const std::string common = "apply " + kBricks + Joined(photos) + " --format " + format + " -q -o ";
        ASSERT_EQ(Run(common + one + " -j 1").status, 0);
        ASSERT_EQ(Run(common + three + " -j 3").status, 0);
        const auto names = Entries("one-" + format);
        ASSERT_EQ(names.size(), 4u);
        EXPECT_EQ(names, Entries("three-" + format));
        for (const std::string& name : names) {
            EXPECT_EQ(ReadBytes(one + "/" + name), ReadBytes(three + "/" + name)) << name;
        }
    }
    // Each result is the script run over that photo, at the photo's size.
    const Image expected = ApplyHere(kBricks, Path("chelsea.jpg"));
    const Image written = Decode(Path("three-png/chelsea.png"));
    EXPECT_EQ(written.width, 451);
    EXPECT_EQ(Colours(written.pixels), Colours(expected.pixels));
}

// With -j 1 both photos pass through one worker, the small 40 × 30 grey BMP as well as chelsea.
// Chelsea's result must equal its result when run alone. A clamped word kept from the small photo
// would change it.
TEST_F(Cli, EachPhotoIsRunAsIfAlone) {
    // Effects clamp words to the image's size and keep the clamped value:
    // a small photo first must not change what a larger one gets.
    WriteText("s.txt", "width 64\nheight 48\neffect brush-curves w3 = 4711 w8 = 6 w13 = 200 w14 = 120\n");
    ASSERT_EQ(Run("compile " + Path("s.txt") + " " + Path("s.vys")).status, 0);
    fs::copy_file(std::string(VYX_SOURCE_DIR) + "/tests/data/chelsea.jpg", Path("chelsea.jpg"));
    Image small{40, 30, Bytes(40 * 30 * 4, 0x80)};
    ASSERT_TRUE(VYX_SaveBMPImage(Path("a-small.bmp").c_str(), small.pixels.data(), 40, 30));
    const std::string script = "apply " + Path("s.vys") + " -q -j 1 ";
    ASSERT_EQ(Run(script + Path("a-small.bmp") + " " + Path("chelsea.jpg") + " -o " + Path("both")).status, 0);
    // The trailing slash makes -o a folder even for a single photo, so the output is
    // alone/chelsea.png.
    ASSERT_EQ(Run(script + Path("chelsea.jpg") + " -o " + Path("alone") + "/").status, 0);
    EXPECT_EQ(ReadBytes(Path("both/chelsea.png")), ReadBytes(Path("alone/chelsea.png")));
}

// Two of six inputs fail: a text file named .jpg and a missing file. Each is listed with its
// reason, the run exits 1, and the other four results are still written. With -j 2 the progress
// lines still count 1/6 up to 6/6.
TEST_F(Cli, ApplyReportsFailedPhotosByNameAndWritesTheRest) {
    std::vector<std::string> photos = MakePhotos();
    WriteText("notes.jpg", "not a photo");
    photos.push_back(Path("notes.jpg"));
    photos.push_back(Path("gone.png"));
    const ToolRun run = Run("apply " + kBricks + Joined(photos) + " -o " + Path("out") + " -j 2");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "2 of 6 photos failed:\n  " + Path("gone.png") +
                                      ": cannot read the file (No such file or directory)\n  " + Path("notes.jpg") +
                                      ": not a PNG, JPEG or BMP file\n"))
        << run.err;
    EXPECT_EQ(Entries("out"), (std::vector<std::string>{"chelsea.png", "cords-bmp.png", "cords.png", "flower.png"}));
    // Without -q and without a terminal: one plain line per photo.
    EXPECT_TRUE(Contains(run.err, "vyx apply: 1/6 photos")) << run.err;
    EXPECT_TRUE(Contains(run.err, "vyx apply: 6/6 photos")) << run.err;
}

// -o names a .jpg file for a single photo, so one JPEG is written. It must equal the library's
// saver on the same result. --timings reports even under -q, so standard error starts with the
// summary line.
TEST_F(Cli, ApplyToOneFile) {
    MakePhotos();
    ToolRun run = Run("apply " + kBricks + " " + Path("chelsea.jpg") + " -o " + Path("result.jpg") + " -q --timings");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.starts_with("vyx apply: 1 photos in ")) << run.err;
    EXPECT_TRUE(Contains(run.err, "decoding")) << run.err;
    const Image expected = ApplyHere(kBricks, Path("chelsea.jpg"));
    EXPECT_TRUE(VYX_SaveJPGImage(Path("here.jpg").c_str(), expected.pixels.data(), expected.width, expected.height));
    EXPECT_EQ(ReadBytes(Path("result.jpg")), ReadBytes(Path("here.jpg")));
    // --format png contradicts the .jpg extension of -o, which is a command-line error (2).
    run = Run("apply " + kBricks + " " + Path("chelsea.jpg") + " -o " + Path("result.jpg") + " --format png");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "--format png does not match")) << run.err;
}

// Bad --shard forms fail: index 0, index above the count, a missing count, a zero count, signs and
// letters. An unknown --format and -j 0 fail too. All exit 2 before any photo is read.
TEST_F(Cli, ApplyCommandLineErrors) {
    const std::vector<std::string> photos = MakePhotos();
    fs::copy_file(Path("flower.jpg"), Path("flower.bmp"));
    WriteText("afile", "x");
    const std::string some = " " + photos[0] + " " + photos[1];
    const std::pair<std::string, std::string> cases[] = {
        {"--shard 0/3", "bad --shard '0/3'"},       {"--shard 4/3", "bad --shard '4/3'"},
        {"--shard 3", "bad --shard '3'"},           {"--shard 1/0", "bad --shard '1/0'"},
        {"--shard -1/3", "bad --shard '-1/3'"},     {"--shard a/b", "bad --shard 'a/b'"},
        {"--format gif", "unknown --format 'gif'"}, {"-j 0", "--jobs"},
    };
    for (const auto& [option, message] : cases) {
        const ToolRun run = Run("apply " + kBricks + some + " -o " + Path("out") + " " + option);
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_TRUE(Contains(run.err, message)) << option << "\n" << run.err;
    }
    // flower.jpg and flower.bmp would both become flower.png. The clash is refused up front with
    // status 2.
    ToolRun run = Run("apply " + kBricks + " " + Path("flower.jpg") + " " + Path("flower.bmp") + " -o " + Path("out"));
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "would both be written as flower.png")) << run.err;
    run = Run("apply " + kBricks + some + " -o " + Path("afile/out"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "cannot create the folder")) << run.err;
    // The one-byte file afile, given as the script, fails while the header is read. The last check
    // confirms that none of these runs wrote a result.
    run = Run("apply " + Path("afile") + some + " -o " + Path("out"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "afile: the script ends at byte 1, inside the header")) << run.err;
    EXPECT_FALSE(fs::exists(Path("out/flower.png")));
}

// A folder given as a photo stands for the photos directly in it; names
// that are not photos', hidden files and subfolders are left out.
TEST_F(Cli, ApplyTakesTheFolderOfPhotos) {
    // Only photos directly in the folder count: flower.jpg and Second.JPEG, whose extension
    // matches without regard to case. The file in sub/, the hidden .hidden.jpg and notes.txt are
    // skipped, so exactly two outputs appear.
    fs::create_directories(Path("photos/sub"));
    fs::create_directories(Path("empty"));
    fs::copy_file(kDemoData + "flower.jpg", Path("photos/flower.jpg"));
    fs::copy_file(kDemoData + "flower.jpg", Path("photos/Second.JPEG"));
    for (const std::string other : {"sub/inner.jpg", ".hidden.jpg", "notes.txt"}) {
        fs::copy_file(kDemoData + "flower.jpg", Path("photos/" + other));
    }
    const ToolRun run = Run("apply " + kBricks + " " + Path("photos") + " -o " + Path("out") + " -j 2");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Entries("out"), (std::vector<std::string>{"Second.png", "flower.png"}));
    EXPECT_EQ(Colours(Decode(Path("out/Second.png")).pixels),
              Colours(ApplyHere(kBricks, kDemoData + "flower.jpg").pixels));
    // A folder with no photos is a failure (1), and its output folder is not created.
    const ToolRun none = Run("apply " + kBricks + " " + Path("empty") + " -o " + Path("out2"));
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(Contains(none.err, "vyx apply: " + Path("empty") + ": no photos in the folder (files named *.jpg"))
        << none.err;
    EXPECT_FALSE(fs::exists(Path("out2")));
}

// A kind's name is taken wherever its id is; a slip gets a hint.
TEST_F(Cli, EffectsByIdOrName) {
    // Listing by id 5 and by name must print the same text. Id 0, id 60, a misspelt name (which
    // gets a suggestion) and a mixed word all exit 2. The valid range is stated as 1 to 59.
    const ToolRun byId = Run("effects 5");
    ASSERT_EQ(byId.status, 0) << byId.err;
    EXPECT_TRUE(Contains(byId.out, "plasma-clouds")) << byId.out;
    EXPECT_EQ(Run("effects plasma-clouds").out, byId.out);
    const std::pair<std::string, std::string> slips[] = {
        {"plasma-clowds", "vyx effects: no effect is named 'plasma-clowds' (did you mean 'plasma-clouds'?)"},
        {"60", "vyx effects: no effect has the id 60 (ids are 1 to 59)"},
        {"0", "no effect has the id 0"},
        {"5x", "no effect is named '5x'"},
    };
    for (const auto& [word, message] : slips) {
        const ToolRun run = Run("effects " + word);
        EXPECT_EQ(run.status, 2) << word;
        EXPECT_TRUE(Contains(run.err, message)) << word << "\n" << run.err;
    }
}

// Every command that writes a file makes the missing folders of its path.
TEST_F(Cli, OutputsInMissingFoldersAreWritten) {
    // Every command that writes is sent into folders that do not exist yet, and each must create
    // them. animate writes a single .webp, or numbered PNGs when -o ends in a slash.
    WriteText("s.txt", "width 4\nheight 2\neffect invert\n");
    const std::string animate = "animate " + kCords + " --record 2 --word 3 --step 1 --frames 2 -q -o ";
    const std::pair<std::string, std::string> cases[] = {
        {"render " + kCords + " -q -o ", "a/b/c.png"},
        {"apply " + kBricks + " " + kDemoData + "flower.jpg -q -o ", "d/e/f.jpg"},
        {animate, "g/h/i.webp"},
        {animate, "j/k/frames/"},
        {"compile " + Path("s.txt") + " ", "l/m/s.vys"},
        {"dump " + kCords + " -o ", "n/o/cords.txt"},
    };
    for (const auto& [command, output] : cases) {
        const ToolRun run = Run(command + Path(output));
        EXPECT_EQ(run.status, 0) << command << output << "\n" << run.err;
        // For a folder output the test looks for frame-0002.png, the last of the two frames.
        EXPECT_TRUE(fs::exists(Path(output.ends_with('/') ? output + "frame-0002.png" : output))) << output;
    }
}

// Binary input to compile is refused saying what it is, never echoed; a
// script command given script text says how to compile it.
TEST_F(Cli, WrongKindsOfFileSayWhatToDo) {
    using namespace std::string_literals;
    // The s literal keeps the embedded NUL. The escape sequence checks that binary input is never
    // echoed to the terminal.
    WriteText("nul.txt", "width 4\nheight 2\neffect inv\0ert\x1B[2J\n"s);
    // input is the file fed to the tool as standard input. Only the "compile -" case replaces the
    // default /dev/null, feeding it the compiled cords script.
    const struct {
        std::string args, message, input = "/dev/null";
    } cases[] = {
        {"compile " + kCords + " " + Path("x.vys"),
         "vyx compile: " + kCords + ": a compiled script already; use vyx dump to see its text\n"},
        {"compile " + kDemoData + "flower.jpg " + Path("x.vys"),
         "vyx compile: " + kDemoData + "flower.jpg: not a text script (a JPEG image)\n"},
        {"compile " + Path("nul.txt") + " " + Path("x.vys"),
         "vyx compile: " + Path("nul.txt") + ": not a text script (binary data)\n"},
        {"compile - " + Path("x.vys"), "vyx compile: standard input: a compiled script already", kCords},
        {"render " + kDemoData + "cords.txt -o " + Path("x.png"),
         "vyx render: " + kDemoData + "cords.txt: not a VYX script: it does not start with a \"VYS2\" header; to "
         "compile its text form: vyx compile " + kDemoData + "cords.txt OUT.vys\n"},
        {"dump " + kDemoData + "cords.txt", "to compile its text form: vyx compile"},
    };
    // Counts any byte below 0x20 except newline as a control byte. The b >= 0 test leaves out
    // bytes with the high bit set where char is signed, so UTF-8 in paths passes.
    const auto isControl = [](char b) { return b != '\n' && b >= 0 && b < 0x20; };
    for (const auto& c : cases) {
        const ToolRun run = Run(c.args, "", c.input);
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_TRUE(Contains(run.err, c.message)) << c.args << "\n" << run.err;
        EXPECT_TRUE(std::none_of(run.err.begin(), run.err.end(), isControl)) << run.err;
    }
    // None of these refused runs may create x.vys or x.png.
    EXPECT_FALSE(fs::exists(Path("x.vys")));
    EXPECT_FALSE(fs::exists(Path("x.png")));
}

TEST(CliShards, EveryInputInExactlyOneShard) {
    // Unsorted, with a repeat: each task of a job array may list its inputs
    // in another order.
    const std::vector<std::string> inputs = {"d.jpg", "a.jpg", "c/b.png", "e.bmp", "a.jpg", "b.jpg", "f.jpg"};
    std::vector<std::string> reversed(inputs.rbegin(), inputs.rend());
    for (uint32_t n = 1; n <= 8; ++n) {
        std::multiset<std::string> seen;
        for (uint32_t k = 1; k <= n; ++k) {
            // Shards are numbered 1 to n. For each n from 1 to 8, every name must fall in exactly
            // one shard, and the repeat must be counted once.
            const auto shard = vyx::tool::SelectShard(inputs, {k, n});
            EXPECT_EQ(shard, vyx::tool::SelectShard(reversed, {k, n}));
            // No shard holds more than the ceiling of 6/n names. For example, n = 4 gives (6 +
            // 3)/4 = 2.
            EXPECT_LE(shard.size(), (6 + n - 1) / n);
            seen.insert(shard.begin(), shard.end());
        }
        EXPECT_EQ(seen, (std::multiset<std::string>{"a.jpg", "b.jpg", "c/b.png", "d.jpg", "e.bmp", "f.jpg"}));
    }
}

// Three runs with --shard 1/3, 2/3 and 3/3 over the same four photos must write each result once
// between them.
TEST_F(Cli, ShardedRunsTogetherCoverEveryPhotoOnce) {
    const std::vector<std::string> photos = MakePhotos();
    std::multiset<std::string> written;
    for (int k = 1; k <= 3; ++k) {
        const std::string out = "shard" + std::to_string(k);
        ASSERT_EQ(
            Run("apply " + kBricks + Joined(photos) + " -o " + Path(out) + " -q --shard " + std::to_string(k) + "/3")
                .status,
            0);
        for (const std::string& name : Entries(out)) written.insert(name);
    }
    EXPECT_EQ(written, (std::multiset<std::string>{"chelsea.png", "cords-bmp.png", "cords.png", "flower.png"}));
}

TEST(CliParse, SizesAndShards) {
    int32_t w = 0, h = 0;
    std::string error;
    // ParseSize accepts WxH with either x or X. Each side must be from 1 to 32768, so 1X32768
    // passes and 1x32769 fails. Signs, spaces, missing sides and values beyond 32 bits are
    // refused.
    EXPECT_TRUE(vyx::tool::ParseSize("1920x1080", w, h, error));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_TRUE(vyx::tool::ParseSize("1X32768", w, h, error));
    for (const std::string bad :
         {"", "x", "10", "10x", "x10", "10x10x", "+10x10", "10 x10", "0x1", "4294967297x1", "1x32769"}) {
        EXPECT_FALSE(vyx::tool::ParseSize(bad, w, h, error)) << bad;
    }
    vyx::tool::Shard shard;
    // ParseShard wants exactly K/N with 1 ≤ K ≤ N, with no spaces, signs or extra parts.
    EXPECT_TRUE(vyx::tool::ParseShard("3/8", shard, error));
    EXPECT_EQ(shard.index, 3u);
    EXPECT_EQ(shard.count, 8u);
    EXPECT_TRUE(vyx::tool::ParseShard("1/1", shard, error));
    for (const std::string bad : {"", "/", "1/", "/1", "0/1", "2/1", "1/2/3", " 1/2", "1/2 ", "-1/2", "1/-2"}) {
        EXPECT_FALSE(vyx::tool::ParseShard(bad, shard, error)) << bad;
    }
}

TEST(CliProgress, BarAndTimes) {
    // Durations print as m:ss, with hours added when needed. 65.4 seconds shows as 1:05; 7384
    // seconds is 2 hours, 3 minutes and 4 seconds, so 2:03:04.
    EXPECT_EQ(vyx::tool::FormatDuration(0), "0:00");
    EXPECT_EQ(vyx::tool::FormatDuration(65.4), "1:05");
    EXPECT_EQ(vyx::tool::FormatDuration(7384), "2:03:04");
    EXPECT_EQ(vyx::tool::FormatBar("vyx apply", 0, 4, "photos", 0, 8), "vyx apply [--------] 0/4 photos");
    // An 8-wide bar at 1 of 4 fills 2 cells. With 10 as the fifth argument and one of four done,
    // three more at that rate leave 0:30. The estimate is absent at the start and at the end.
    EXPECT_EQ(vyx::tool::FormatBar("vyx apply", 1, 4, "photos", 10, 8), "vyx apply [##------] 1/4 photos, 0:30 left");
    EXPECT_EQ(vyx::tool::FormatBar("vyx apply", 4, 4, "photos", 40, 8), "vyx apply [########] 4/4 photos");
}

// Frame n sets word 3 of record 2 to 4711 + (n - 1)·(-1000). Each frame must match AnimateHere
// with the same values, and the first two must differ, which shows the word has an effect.
TEST_F(Cli, AnimateFramesMoveOneWord) {
    // Record 2 of cords draws the coloured curves; word 3 is their seed.
    const int32_t base = 4711, step = -1000;
    ToolRun run = Run("animate " + kCords + " --record 2 --word 3 --step -1000 --frames 3 -o " + Path("frames"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "vyx animate: 3/3 frames")) << run.err;
    EXPECT_EQ(Entries("frames"), (std::vector<std::string>{"frame-0001.png", "frame-0002.png", "frame-0003.png"}));
    const std::vector<Image> expected = AnimateHere(kCords, 2, 3, {base, base + step, base + 2 * step});
    std::vector<Bytes> frames;
    for (int n = 1; n <= 3; ++n) {
        const Image frame = Decode(Path("frames/frame-000" + std::to_string(n) + ".png"));
        EXPECT_EQ(Colours(frame.pixels), Colours(expected[n - 1].pixels)) << n;
        frames.push_back(Colours(frame.pixels));
    }
    EXPECT_NE(frames[0], frames[1]);

    // At 10 frames per second each frame lasts 100 ms. The decoder reports frame n (counting from
    // 0) with timestamp (n + 1)·100. BGRA is asked for so that its first three bytes compare with
    // Colours of the PNG frames.
    run = Run("animate " + kCords + " --record 2 --word 3 --step -1000 --frames 3 --fps 10 -q -o " + Path("a.webp"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty());
    const Bytes webp = ReadBytes(Path("a.webp"));
    WebPData data{webp.data(), webp.size()};
    WebPAnimDecoderOptions options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
    options.color_mode = MODE_BGRA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    ASSERT_NE(decoder, nullptr);
    WebPAnimInfo info;
    ASSERT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
    EXPECT_EQ(info.canvas_width, 400u);
    EXPECT_EQ(info.frame_count, 3u);
    for (int n = 0; n < 3 && WebPAnimDecoderHasMoreFrames(decoder); ++n) {
        uint8_t* pixels = nullptr;
        int timestamp = 0;
        ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &pixels, &timestamp));
        EXPECT_EQ(timestamp, (n + 1) * 100);
        EXPECT_EQ(Colours(Bytes(pixels, pixels + 400 * 300 * 4)), frames[n]) << n;
    }
    WebPAnimDecoderDelete(decoder);
}

// Bad animate arguments exit 2 and write nothing: a record out of range (4 or -1), a word that is
// no parameter of record 1, a .gif destination, and a missing --word.
TEST_F(Cli, AnimateErrors) {
    const std::string common = "animate " + kCords + " --step 1 --frames 2 ";
    const std::pair<std::string, std::string> cases[] = {
        {"--record 4 --word 3 -o " + Path("f"), "--record 4 is not a record"},
        {"--record -1 --word 3 -o " + Path("f"), "--record -1 is not a record"},
        {"--record 1 --word 2 -o " + Path("f"), "--word 2 is not a parameter word of record 1 (brush-curves"},
        {"--record 1 --word 19 -o " + Path("f"), "--word 19 is not a parameter word"},
        {"--record 1 --word 3 -o " + Path("a.gif"), "a.gif: animate writes numbered PNG files into a folder"},
        {"--record 1 -o " + Path("f"), "--word is required"},
    };
    for (const auto& [args, message] : cases) {
        const ToolRun run = Run(common + args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_TRUE(Contains(run.err, message)) << args << "\n" << run.err;
    }
    EXPECT_FALSE(fs::exists(Path("a.gif")));
}

// The compiled script has three records: an image layer holding the embedded BMP, a disabled
// sharpen, and a border with three words changed. info must print each changed word with its name,
// unit or meaning, and the default.
TEST_F(Cli, InfoDescribesHeaderRecordsAndImages) {
    // A 4 x 2 script with an embedded image, a disabled record and changed words.
    Bytes pixels(4 * 2 * 4, 0x40);
    ASSERT_TRUE(VYX_SaveBMPImage(Path("pic.bmp").c_str(), pixels.data(), 4, 2));
    WriteText("s.txt",
              "width 4\nheight 2\ncomment \"hello\"\nbuffers 2\nrandom-mode 1\n"
              "effect image-layer tileable image \"pic.bmp\" compressed w4 = 200\n"
              "effect sharpen disabled\neffect border w4 = 9 w8 = 12 w3 = 2\n");
    ASSERT_EQ(Run("compile " + Path("s.txt") + " " + Path("s.vys")).status, 0);
    const ToolRun run = Run("info " + Path("s.vys"));
    ASSERT_EQ(run.status, 0) << run.err;
    // Record 2's lines list w3, w4 and w8 in word order, although the text gave them as w4, w8,
    // w3.
    for (const std::string line :
         {"size          4 x 2\n", "records       3\n", "comment       \"hello\"\n", "buffers       2\n",
          "random mode   1 (generator A)\n", "\nrecord 0: id 40 image-layer tileable\n  w4 opacity = 200 (default 255)\n",
          "  embedded image 4 x 2, compressed to ", "\nrecord 1: id 35 sharpen disabled\n",
          "  w3 thickness = 2 pixels (default 1)\n  w4 colour = 9 (default 16777215)\n"
          "  w8 blend = 12 normal (default 4 subtract)\n"}) {
        EXPECT_TRUE(Contains(run.out, line)) << line << "\n" << run.out;
    }
}

// The slips a new user makes first, each answered in a line or two that
// says what to do, and the progress lines that name what was written.
TEST_F(Cli, SlipsGetShortClearAnswers) {
    // Each slip must exit with its status and carry its hint. Any status-2 reply to a non-empty
    // command line must fit in at most two lines.
    fs::copy_file(kDemoData + "flower.jpg", Path("flower.jpg"));
    fs::copy_file(std::string(VYX_SOURCE_DIR) + "/tests/data/chelsea.jpg", Path("chelsea.jpg"));
    const std::string photos = " " + Path("flower.jpg") + " " + Path("chelsea.jpg");
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"", 2, "run 'vyx --help' for the manual"},
        {"frobnicate", 2, "vyx: unknown command 'frobnicate'\nrun 'vyx --help' for the manual"},
        {"rendr " + kCords, 2, "unknown command 'rendr' (did you mean 'render'?)"},
        {"render " + kCords + " -o " + Path("a.png") + " --sizes 10x10", 2,
         "vyx render: unknown option --sizes (did you mean '--size'?)\nusage: vyx render"},
        {"render " + kCords + " -o " + Path("a.png") + " --quiett", 2, "unknown option --quiett (did you mean '--quiet'?)"},
        {"render " + kCords + " -o " + Path("a.png") + " --frobnicate=3", 2, "unknown option --frobnicate\n"},
        {"render " + kCords + " -o " + Path("a.png") + " -x", 2, "unknown option -x\n"},
        {"render " + kCords + " -o " + Path("a.png") + " extra", 2, "unexpected argument 'extra'"},
        {"apply " + kBricks + photos + " -o " + Path("one.png"), 2,
         "-o " + Path("one.png") + " names an image file, but 2 photos need a folder"},
        {"apply " + kBricks + photos + " -o " + Path("one.JPG"), 2, "names an image file"},
        {"apply " + kBricks + " " + Path("flower.jpg") + " -o " + Path("out/"), 0,
         Path("flower.jpg") + " -> " + Path("out/flower.png")},
        // A file named like an option is named as the unknown option it is
        // taken for, with how to give it, not as a missing photo.
        {"apply " + kBricks + " -dash.jpg -o " + Path("out/"), 2,
         "vyx apply: unknown option -dash.jpg (a file of that name is given as ./-dash.jpg, or after -- as in: -- "
         "-dash.jpg)\nusage: vyx apply"},
        {"apply " + kBricks + " -o " + Path("dash.png") + " -- -dash.jpg", 1,
         "\n  -dash.jpg: cannot read the file (No such"},
        {"apply " + kBricks + " ./-dash.jpg -o " + Path("dash.png"), 1, "\n  ./-dash.jpg: cannot read the file (No such"},
        {std::string(100000, 'x'), 2, "vyx: unknown command '" + std::string(57, 'x') + "...'\n"},
        {"animate " + kCords + " --record 1 --word 3 --step 1 --frames 2 -o " + Path("a.webp"), 0,
         "vyx animate: wrote " + Path("a.webp") + " (2 frames)"},
        {"animate " + kCords + " --record 1 --word 3 --step 1 --frames 2 -o " + Path("frames"), 0,
         "vyx animate: wrote " + Path("frames/frame-0001.png") + " to frame-0002.png"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, c.message)) << c.args << "\n" << run.err;
        // Empty arguments are left out of the two-line rule; they only need the pointer to --help.
        if (c.status == 2 && !c.args.empty()) {
            EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 2) << c.args << "\n" << run.err;
        }
    }
    // Neither apply run whose -o named a single file for two photos may have written it.
    EXPECT_FALSE(fs::exists(Path("one.png")));
    EXPECT_FALSE(fs::exists(Path("one.JPG")));
}

// A name far longer than any effect's gets no spelling hint (measuring it
// against every name costs its length times theirs) and is echoed cut
// short, never inside a UTF-8 character.
TEST_F(Cli, LongUnknownNamesAreCutShortWithoutHints) {
    // A name of over 4 MiB must get no hint and a reply under 300 bytes, cut to 57 bytes plus
    // "...". The accented name is 100 two-byte characters. It is cut to 56 bytes, 28 characters,
    // because 57 would split one.
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "\xC3\xA9";
    const std::pair<std::string, std::string> cases[] = {
        {std::string(4 << 20, 'b') + "lur", std::string(57, 'b')},
        {accents, accents.substr(0, 56)},
    };
    for (const auto& [name, shown] : cases) {
        WriteText("long.txt", "width 4\nheight 2\neffect " + name + "\n");
        const ToolRun run = Run("compile " + Path("long.txt") + " " + Path("long.vys"));
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(Contains(run.err, "long.txt:3: unknown effect '" + shown + "...'\n")) << run.err.substr(0, 300);
        EXPECT_LT(run.err.size(), 300u);
    }
}

// Lines of `text` that start with `indent` + "vyx ", the indent removed,
// continued lines joined and trailing comments cut.
std::vector<std::string> ExampleLines(const std::string& text, const std::string& indent) {
    // A trailing backslash is replaced by the whole next line, and this repeats while lines keep
    // ending in one. Lines after a command that is skipped are skipped too. Anything from " #" on
    // is cut.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with(indent + "vyx ")) continue;
        std::string command = line.substr(indent.size());
        while (command.ends_with('\\') && std::getline(in, line)) command.replace(command.size() - 1, 1, line);
        lines.push_back(command.substr(0, command.find(" #")));
    }
    return lines;
}

// Every example of the manual and the README, run as written from the top of
// a copy of the source tree's data, with the built tool as plain `vyx`.
// Synopses (SCRIPT.vys, IN.vys) are not examples; the cluster recipes name
// the cluster's own absolute paths.
TEST_F(Cli, HelpAndReadmeExamplesRunAsWritten) {
    // The demo data is copied so that the examples' relative paths (demos/data/...) resolve from
    // the temporary folder, and so that the examples' outputs land there.
    fs::create_directories(Path("demos"));
    fs::copy(kDemoData, Path("demos/data"));
    const ToolRun help = Run("--help");
    ASSERT_EQ(help.status, 0);
    const size_t examplesAt = help.out.find("\nEXAMPLES\n");
    ASSERT_NE(examplesAt, std::string::npos);
    // Manual examples are taken only from the EXAMPLES section, indented two spaces. README
    // examples are code blocks indented four.
    const std::vector<std::string> manual = ExampleLines(help.out.substr(examplesAt), "  ");
    std::vector<std::string> readme = ExampleLines(Slurp(std::string(VYX_SOURCE_DIR) + "/README.md"), "    ");
    std::erase_if(readme, [](const std::string& l) {
        return Contains(l, "SCRIPT.") || Contains(l, "IN.vys") || Contains(l, " /");
    });
    // The minimum counts catch a parser or text change that would find no examples and so pass
    // with nothing run.
    EXPECT_GE(manual.size(), 6u);
    EXPECT_GE(readme.size(), 8u);
    const std::string tools = fs::path(VYX_TOOL_PATH).parent_path().string();
    for (const auto& examples : {manual, readme}) {
        for (const std::string& example : examples) {
            // A subshell, so that the example's own pipes and redirections stand.
            const std::string command = "export PATH=" + tools + ":\"$PATH\"; cd " + dir_.string() + " && (" +
                                        example + ") >/dev/null 2>" + Path("err.txt") + " </dev/null";
            // std::system returns a wait status, so the exit code is read with WIFEXITED and
            // WEXITSTATUS.
            const int status = std::system(command.c_str());
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << example << "\n" << Slurp(Path("err.txt"));
        }
    }
}

TEST_F(Cli, HelpIsAManual) {
    // The general help must name each command's synopsis and the EXIT STATUS, IMAGE FILES and
    // PROGRESS sections. A command's own --help gives its usage and its options.
    const ToolRun run = Run("--help");
    EXPECT_EQ(run.status, 0);
    for (const std::string part :
         {"vyx render SCRIPT.vys -o OUT [--size WxH]", "vyx apply SCRIPT.vys PHOTO...", "--shard K/N",
          "vyx animate SCRIPT.vys --record R", "vyx info SCRIPT.vys", "EXIT STATUS", "IMAGE FILES", "PROGRESS"}) {
        EXPECT_TRUE(Contains(run.out, part)) << part;
    }
    const ToolRun one = Run("apply --help");
    EXPECT_EQ(one.status, 0);
    EXPECT_TRUE(Contains(one.out, "usage: vyx apply SCRIPT.vys PHOTO..."));
    EXPECT_TRUE(Contains(one.out, "-j,--jobs"));
}

}  // namespace

// A run the work limit cuts short still writes its image, but warns with the
// file, the record and the effect, says how to raise the limit and exits 3;
// apply lists such photos apart from the failures.
TEST_F(Cli, WorkLimitCutIsAWarningWithItsOwnStatus) {
    // Blur with w3 = 0 does little work, so the limit of 2000 runs out in record 1
    // (brush-strokes). The warning must name that record, its effect and "--work-limit none". The
    // run exits 3, and the image is still written.
    MakePhotos();
    // Record 0 has no passes and pays for itself only, so the limit stops record 1.
    WriteText("s.txt", "width 64\nheight 48\neffect blur w3 = 0\neffect brush-strokes w4 = 500\n");
    ASSERT_EQ(Run("compile " + Path("s.txt") + " " + Path("s.vys")).status, 0);
    const std::string script = Path("s.vys");
    // render's and animate's -q silence their progress only; apply's its warnings too.
    const struct {
        std::string args;
        std::string names;   // the file the warning must name
        std::string output;  // written all the same
    } cases[] = {
        {"render " + script + " -q -o " + Path("r.png"), script, Path("r.png")},
        {"animate " + script + " -q --record 1 --word 3 --step 1 --frames 2 -o " + Path("frames"),
         script + ", frame 2", Path("frames/frame-0002.png")},
        {"apply " + script + " " + Path("chelsea.jpg") + " " + Path("flower.jpg") + " -o " + Path("out") + " -j 2",
         Path("chelsea.jpg"), Path("out/chelsea.png")},
    };
    // Each command is run three times: with the limit, which must exit 3 and still write; then
    // without a limit; then with "none". The last two must both exit 0.
    for (const auto& c : cases) {
        const ToolRun run = Run(c.args + " --work-limit 2000");
        EXPECT_EQ(run.status, 3) << c.args << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, c.names + ": the work limit stopped record 1 (brush-strokes, effect 1)"))
            << run.err;
        EXPECT_TRUE(Contains(run.err, "--work-limit none")) << run.err;
        EXPECT_TRUE(fs::exists(c.output)) << c.output;
        // The output is removed after the existence check, so the runs without a limit start from
        // an empty destination.
        fs::remove_all(c.output);
        EXPECT_EQ(Run(c.args).status, 0) << c.args;
        EXPECT_EQ(Run(c.args + " --work-limit none").status, 0) << c.args;
    }
    // For apply, -q silences the warnings as well: the run still exits 3 but writes nothing to
    // standard error.
    const ToolRun quiet = Run(cases[2].args + " -q --work-limit 2000");
    EXPECT_EQ(quiet.status, 3);
    EXPECT_EQ(quiet.err, "");
    // Both photos are listed; the environment sets the limit as the option does.
    setenv("VYX_WORK_LIMIT", "2000", 1);
    const ToolRun apply = Run(cases[2].args);
    const ToolRun render = Run(cases[0].args);
    unsetenv("VYX_WORK_LIMIT");
    EXPECT_EQ(apply.status, 3);
    EXPECT_TRUE(Contains(apply.err, "cut 2 of 2 photos short")) << apply.err;
    EXPECT_TRUE(Contains(apply.err, Path("flower.jpg") + ": the work limit stopped")) << apply.err;
    EXPECT_EQ(render.status, 3) << render.err;
    // The limit must be a positive whole number; 0, negatives, words and fractions are refused
    // with status 2.
    for (const char* bad : {"0", "-1", "lots", "1.5"}) {
        const ToolRun run = Run(cases[0].args + " --work-limit " + bad);
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_TRUE(Contains(run.err, "bad --work-limit")) << bad << "\n" << run.err;
    }
}
