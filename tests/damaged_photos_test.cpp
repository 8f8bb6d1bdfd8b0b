// `vyx apply` over damaged and hostile photos: damaged JPEGs fail unless
// allowed, tiny files with huge headers are refused before their pixels are
// allocated, unreadable files say why, killed runs leave nothing running and
// nothing behind, and EXIF orientation is applied only when asked.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <spng.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "engine/loader.h"
#include "engine/vyx.h"
#include "tool_folder.h"
#include "image_input.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using vyx::tool::Image;
using vyxtest::ToolRun;

namespace {

const std::string kChelsea = std::string(VYX_SOURCE_DIR) + "/tests/data/chelsea.jpg";  // 451 x 300
const std::string kFlower = std::string(VYX_SOURCE_DIR) + "/demos/data/flower.jpg";
const std::string kBricks = std::string(VYX_SOURCE_DIR) + "/demos/data/bricks2.vys";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Bytes ReadBytes(const std::string& path) {
    Bytes bytes;
    EXPECT_TRUE(vyx::ReadWholeFile(path.c_str(), bytes)) << path;
    return bytes;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Image Decode(const std::string& path) {
    Image image;
    std::string error;
    EXPECT_TRUE(vyx::tool::DecodeImageFile(path, image, error)) << path << ": " << error;
    return image;
}

// The first three bytes of each pixel: what a PNG result keeps.
Bytes Colours(const Bytes& pixels) {
    Bytes rgb;
    for (size_t i = 0; i < pixels.size(); i += 4) rgb.insert(rgb.end(), pixels.begin() + i, pixels.begin() + i + 3);
    return rgb;
}

// A JPEG of the library's writer, of flat grey.
Bytes SmallJpeg(const std::string& scratch, int32_t width, int32_t height) {
    const Bytes pixels(static_cast<size_t>(width) * height * 4, 0x60);
    EXPECT_TRUE(VYX_SaveJPGImage(scratch.c_str(), pixels.data(), width, height));
    Bytes jpeg = ReadBytes(scratch);
    fs::remove(scratch);
    return jpeg;
}

// The frame header then claims another size; the data stays as it was.
void ClaimJpegSize(Bytes& jpeg, uint16_t width, uint16_t height) {
    size_t at = 2;
    while (at + 9 < jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] >= 0xC0 && jpeg[at + 1] <= 0xC2)) ++at;
    ASSERT_LT(at + 9, jpeg.size());
    // SOFn: FF Cn, length (2), precision (1), height (2), width (2).
    jpeg[at + 5] = height >> 8;
    jpeg[at + 6] = height & 0xFF;
    jpeg[at + 7] = width >> 8;
    jpeg[at + 8] = width & 0xFF;
}

Bytes CmykJpeg(const std::string& scratch) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    FILE* f = std::fopen(scratch.c_str(), "wb");
    jpeg_stdio_dest(&info, f);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes row(8 * 4, 100);
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
    Bytes jpeg = ReadBytes(scratch);
    fs::remove(scratch);
    return jpeg;
}

uint32_t Crc32(const uint8_t* data, size_t n) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void PutBigEndian32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A valid 1 x 1 PNG whose header then claims `width` x `height`.
Bytes TinyPngClaiming(uint32_t width, uint32_t height) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = 1;
    ihdr.height = 1;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    const uint8_t rgb[3] = {1, 2, 3};
    EXPECT_EQ(spng_encode_image(ctx, rgb, 3, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE), 0);
    size_t length = 0;
    int err = 0;
    auto* buffer = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &length, &err));
    Bytes png(buffer, buffer + length);
    std::free(buffer);
    spng_ctx_free(ctx);
    // Signature (8), IHDR length (4), "IHDR" at 12, width at 16, height at 20, CRC at 29.
    PutBigEndian32(&png[16], width);
    PutBigEndian32(&png[20], height);
    PutBigEndian32(&png[29], Crc32(&png[12], 17));
    return png;
}

// `png` with a private ancillary chunk of `bytes` zeros after its header,
// as padding that adds to the file but not to its image data.
Bytes WithJunkChunk(Bytes png, size_t bytes) {
    Bytes chunk(12 + bytes, 0);
    PutBigEndian32(&chunk[0], static_cast<uint32_t>(bytes));
    std::memcpy(&chunk[4], "juNk", 4);
    PutBigEndian32(&chunk[8 + bytes], Crc32(&chunk[4], 4 + bytes));
    // Signature (8) and IHDR (25).
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    return png;
}

// An EXIF block holding only an orientation, in either byte order, placed
// after the JFIF marker segment.
Bytes WithExifOrientation(Bytes jpeg, uint16_t orientation, bool bigEndian) {
    const auto u16 = [&](uint16_t v) {
        return bigEndian ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
    };
    const auto u32 = [&](uint32_t v) {
        Bytes b = bigEndian ? u16(v >> 16) : u16(v & 0xFFFF);
        const Bytes rest = bigEndian ? u16(v & 0xFFFF) : u16(v >> 16);
        b.insert(b.end(), rest.begin(), rest.end());
        return b;
    };
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    for (const Bytes& part : {bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'}, u16(42), u32(8), u16(1), u16(0x0112),
                              u16(3), u32(1), u16(orientation), u16(0), u32(0)}) {
        exif.insert(exif.end(), part.begin(), part.end());
    }
    Bytes segment = {0xFF, 0xE1, uint8_t((exif.size() + 2) >> 8), uint8_t(exif.size() + 2)};
    segment.insert(segment.end(), exif.begin(), exif.end());
    const size_t afterJfif = 4 + (size_t{jpeg[4]} << 8 | jpeg[5]);
    jpeg.insert(jpeg.begin() + afterJfif, segment.begin(), segment.end());
    return jpeg;
}

class Photos : public vyxtest::ToolFolderTest {
protected:
    // The first half of a photo, as a download cut short leaves it.
    std::string CutShort(const std::string& photo, const std::string& name) const {
        Bytes bytes = ReadBytes(photo);
        bytes.resize(bytes.size() / 2);
        WriteBytes(Path(name), bytes);
        return Path(name);
    }

    // A script that leaves the photo as it is.
    std::string IdentityScript() const {
        std::ofstream(Path("same.txt")) << "width 8\nheight 8\neffect sharpen disabled\n";
        EXPECT_EQ(Run("compile " + Path("same.txt") + " " + Path("same.vys")).status, 0);
        return Path("same.vys");
    }

};

TEST_F(Photos, DamagedJpegFailsUnlessAllowedAndItsMessageNamesIt) {
    const std::string cut = CutShort(kChelsea, "cut.jpg"), cut2 = CutShort(kFlower, "cut2.jpg");
    fs::copy_file(kChelsea, Path("whole.jpg"));
    const std::string photos = " " + cut + " " + cut2 + " " + Path("whole.jpg");

    ToolRun run = Run("apply " + kBricks + photos + " -o " + Path("out") + " -j 2 -q");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "2 of 3 photos failed:\n  " + cut + ": damaged JPEG: Premature end of JPEG file\n  " +
                                      cut2 + ": damaged JPEG: Premature end of JPEG file\n"))
        << run.err;
    EXPECT_FALSE(Contains(run.err, "JPEG Error")) << run.err;
    EXPECT_EQ(Entries("out"), std::vector<std::string>{"whole.png"});

    // Allowed: today's partial decode, and one whole warning line per photo.
    run = Run("apply " + kBricks + photos + " -o " + Path("kept") + " -j 2 --allow-damaged");
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.err);
    std::set<std::string> warned;
    for (std::string line; std::getline(lines, line);) {
        if (!Contains(line, "Premature end")) continue;
        EXPECT_TRUE(line.starts_with("vyx apply: ")) << line;
        for (const std::string& photo : {cut, cut2}) {
            if (line == "vyx apply: " + photo + ": damaged JPEG, used as far as it decoded: Premature end of JPEG file")
                warned.insert(photo);
        }
    }
    EXPECT_EQ(warned, (std::set<std::string>{cut, cut2})) << run.err;
    EXPECT_EQ(Run("apply " + kBricks + photos + " -o " + Path("quiet") + " -j 2 -q --allow-damaged").err, "");

    // The result is the script over what the library decodes.
    Image photo{451, 300, Bytes(451 * 300 * 4)};
    testing::internal::CaptureStderr();
    ASSERT_TRUE(VYX_LoadJPGImage(cut.c_str(), photo.pixels.data()));
    testing::internal::GetCapturedStderr();
    VYX_Initialize();
    ASSERT_TRUE(VYX_LoadScriptFromFile(kBricks.c_str()));
    ASSERT_TRUE(VYX_ExecuteScriptOnImage(photo.pixels.data(), 451, 300));
    VYX_Finish();
    EXPECT_EQ(Colours(Decode(Path("kept/cut.png")).pixels), Colours(photo.pixels));
}

TEST_F(Photos, HugeHeadersAreRefusedBeforeTheirPixelsAreAllocated) {
    Bytes jpeg = SmallJpeg(Path("scratch.jpg"), 8, 8);
    ClaimJpegSize(jpeg, 20000, 20000);
    WriteBytes(Path("huge.jpg"), jpeg);
    WriteBytes(Path("huge.png"), TinyPngClaiming(16000, 16000));
    WriteBytes(Path("padded.png"), WithJunkChunk(TinyPngClaiming(16000, 16000), 800000));
    fs::copy_file(kChelsea, Path("chelsea.jpg"));
    struct Case {
        std::string photo, options, reason;
    };
    const Case cases[] = {
        {"huge.jpg", "", "20000 x 20000 is 400000000 pixels, more than the limit of 268435456 (--max-pixels)"},
        {"huge.png", "", "cut short or corrupt PNG: 12 bytes of image data cannot hold 16000 x 16000 pixels"},
        // Only the image data counts, not what other chunks add to the file.
        {"padded.png", "", "cut short or corrupt PNG: 12 bytes of image data cannot hold 16000 x 16000 pixels"},
        {"chelsea.jpg", "--max-pixels 135299", "451 x 300 is 135300 pixels, more than the limit of 135299"},
        {"chelsea.jpg", "--max-pixels 135300", ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = Run("apply " + kBricks + " " + Path(c.photo) + " -o " + Path("out") + " -q " + c.options);
        EXPECT_EQ(run.status, c.reason.empty() ? 0 : 1) << c.photo << " " << c.options << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, c.reason)) << c.photo << " " << c.options << "\n" << run.err;
    }
    EXPECT_EQ(Run("apply " + kBricks + " " + Path("chelsea.jpg") + " -o " + Path("out") + " --max-pixels 0").status, 2);
    const std::string help = Run("apply --help").out;
    for (const std::string part : {"--max-pixels", "2^28", "--allow-damaged", "EXIF orientation", "--auto-orient"}) {
        EXPECT_TRUE(Contains(help, part)) << part << "\n" << help;
    }
}

// The reasons a photo cannot be used or its result cannot be written.
TEST_F(Photos, UnusablePhotosAndFailedWritesSayWhy) {
    fs::create_directories(Path("folder.jpg"));
    fs::copy_file(kChelsea, Path("locked.jpg"));
    fs::permissions(Path("locked.jpg"), fs::perms::none);
    std::ofstream(Path("notes.jpg")) << "not a photo";
    Bytes png = TinyPngClaiming(1, 1);
    png.resize(png.size() - 20);
    WriteBytes(Path("cut.png"), png);
    WriteBytes(Path("cmyk.jpg"), CmykJpeg(Path("scratch.jpg")));
    WriteBytes(Path("tall.jpg"), SmallJpeg(Path("scratch.jpg"), 1, 40000));
    fs::copy_file(kChelsea, Path("chelsea.jpg"));
    // Root reads any file: the permission case runs without that power.
    const std::string asUser = geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search" : "";
    // A file size limit makes writes fail as a full disk does, with the system's reason.
    const std::string smallDisk = "trap '' XFSZ; ulimit -f 64;";
    struct Case {
        std::string shell, photo, output, reason;
    };
    const Case cases[] = {
        {"", "missing.jpg", "out", "missing.jpg: cannot read the file (No such file or directory)"},
        {"", "folder.jpg", "out", "folder.jpg: no photos in the folder"},
        {asUser, "locked.jpg", "out", "locked.jpg: cannot read the file (Permission denied)"},
        {"", "notes.jpg", "out", "notes.jpg: not a PNG, JPEG or BMP file"},
        {"", "cut.png", "out", "cut.png: cannot decode the PNG file ("},
        {"", "cmyk.jpg", "out", "cmyk.jpg: CMYK JPEG files are not supported"},
        {"", "tall.jpg", "out", "tall.jpg: the height limit is 32768 pixels and this image is 1 x 40000"},
        {smallDisk, "chelsea.jpg", "out.jpg", "out.jpg: cannot write the file (File too large)"},
        {smallDisk, "chelsea.jpg", "out.bmp", "out.bmp: cannot write the file (File too large)"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Run("apply " + kBricks + " " + Path(c.photo) + " -o " + Path(c.output) + " -q", c.shell);
        EXPECT_EQ(run.status, 1) << c.photo << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, c.reason)) << c.reason << "\n" << run.err;
        EXPECT_FALSE(fs::exists(Path(c.output))) << c.output;
    }
    // Nothing half-written is left either.
    EXPECT_EQ(Entries(""), (std::vector<std::string>{"chelsea.jpg", "cmyk.jpg", "cut.png", "folder.jpg", "locked.jpg",
                                                     "notes.jpg", "tall.jpg"}));
}

TEST_F(Photos, OutOfMemoryWhileDecodingIsAReasonNotACrash) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    // 12000 x 12000 is under the default pixel limit but needs 576 MB.
    Bytes jpeg = SmallJpeg(Path("scratch.jpg"), 8, 8);
    ClaimJpegSize(jpeg, 12000, 12000);
    WriteBytes(Path("big.jpg"), jpeg);
    const std::string apply = "apply " + kBricks + " " + Path("big.jpg") + " -o " + Path("out") + " -q";
    // Refused at its first damage, it never costs the size it claims...
    ToolRun run = Run(apply, "ulimit -v 400000;");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "big.jpg: damaged JPEG: ")) << run.err;
    // ...while what is left of it, taken whole, does.
    run = Run(apply + " --allow-damaged", "ulimit -v 400000;");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "big.jpg: not enough memory to decode the image (12000 x 12000)")) << run.err;
}

// A /proc file's text, or empty when its process ended before it was read:
// other processes on the machine come and go while the test looks.
std::string ProcText(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    close(fd);
    return n < 0 ? std::string() : text;
}

// The children /proc lists for `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ProcText(it->path() / "stat");
        // pid (name) state ppid ...: the name may hold anything but ends at the last ')'.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) children.push_back(std::stoi(name));
    }
    return children;
}

// The signal that ended `child` of this process, 0 if it exited; -1 if it
// still runs after 20 seconds (it is then killed).
int SignalThatEnded(pid_t child) {
    int status = 0;
    for (int tries = 0; tries < 2000; ++tries) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// Orphaned processes come to this process while one lives, which can then
// see how they ended.
class Subreaper {
public:
    Subreaper() { EXPECT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    ~Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// The workers of a run are killed with it, whether the run gets KILL (no
// chance to clean up) or TERM; they are not left to finish their photos.
TEST_F(Photos, WorkersEndWithTheirParent) {
    // Reading a pipe that nobody writes keeps each worker at its photo.
    for (const std::string name : {"a.jpg", "b.jpg"}) ASSERT_EQ(mkfifo(Path(name).c_str(), 0600), 0);
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(signal);
        const Subreaper subreaper;
        const pid_t tool = fork();
        if (tool == 0) {
            execl(VYX_TOOL_PATH, "vyx", "apply", kBricks.c_str(), Path("a.jpg").c_str(), Path("b.jpg").c_str(), "-o",
                  Path("out").c_str(), "-j", "2", "-q", nullptr);
            _exit(127);
        }
        std::vector<pid_t> workers;
        for (int tries = 0; tries < 6000 && workers.size() < 2; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            workers = ChildrenOf(tool);
        }
        if (workers.size() != 2) {
            for (const pid_t stray : workers) kill(stray, SIGKILL);
            kill(tool, SIGKILL);
        }
        ASSERT_EQ(workers.size(), 2u);
        kill(tool, signal);
        EXPECT_EQ(SignalThatEnded(tool), signal);
        for (const pid_t worker : workers) EXPECT_EQ(SignalThatEnded(worker), SIGTERM) << "worker " << worker;
    }
    EXPECT_FALSE(fs::exists(Path("out")));
}

TEST(PhotoOrientation, EachExifOrientationTurnsTheStoredPixelsUpright) {
    // Stored 3 x 2, one letter per pixel: "abc" over "def".
    const std::string stored = "abcdef";
    struct Case {
        int orientation;
        int32_t width, height;
        std::string upright;  // rows top first
    };
    const Case cases[] = {
        {1, 3, 2, "abcdef"}, {2, 3, 2, "cbafed"}, {3, 3, 2, "fedcba"}, {4, 3, 2, "defabc"},
        {5, 2, 3, "adbecf"}, {6, 2, 3, "daebfc"}, {7, 2, 3, "fcebda"}, {8, 2, 3, "cfbead"},
        {0, 3, 2, "abcdef"}, {9, 3, 2, "abcdef"},  // not orientations: left as stored
    };
    for (const Case& c : cases) {
        Image image{3, 2, {}};
        for (const char letter : stored) image.pixels.insert(image.pixels.end(), {uint8_t(letter), 1, 2, 3});
        vyx::tool::TurnUpright(image, c.orientation);
        std::string letters;
        for (size_t i = 0; i < image.pixels.size(); i += 4) letters += char(image.pixels[i]);
        EXPECT_EQ(image.width, c.width) << c.orientation;
        EXPECT_EQ(image.height, c.height) << c.orientation;
        EXPECT_EQ(letters, c.upright) << c.orientation;
    }
}

TEST_F(Photos, AutoOrientTurnsJpegsUprightBeforeTheScriptOnlyWhenAsked) {
    Image photo{48, 32, Bytes(48 * 32 * 4)};
    for (size_t i = 0; i < photo.pixels.size(); ++i) photo.pixels[i] = static_cast<uint8_t>(i * 7 % 251);
    ASSERT_TRUE(VYX_SaveJPGImage(Path("plain.jpg").c_str(), photo.pixels.data(), 48, 32));
    const Bytes plain = ReadBytes(Path("plain.jpg"));
    const Image stored = Decode(Path("plain.jpg"));
    for (const auto& [orientation, bigEndian] : {std::pair{6, false}, std::pair{8, true}, std::pair{3, true}}) {
        SCOPED_TRACE(orientation);
        const std::string turned = Path("turned.jpg");
        WriteBytes(turned, WithExifOrientation(plain, orientation, bigEndian));
        for (const bool asked : {true, false}) {
            const std::string out = Path(asked ? "upright.png" : "as-stored.png");
            const ToolRun run =
                Run("apply " + kBricks + " " + turned + " -o " + out + " -q" + (asked ? " --auto-orient" : ""));
            ASSERT_EQ(run.status, 0) << run.err;
            Image expected = stored;
            if (asked) vyx::tool::TurnUpright(expected, orientation);
            VYX_Initialize();
            ASSERT_TRUE(VYX_LoadScriptFromFile(kBricks.c_str()));
            ASSERT_TRUE(VYX_ExecuteScriptOnImage(expected.pixels.data(), expected.width, expected.height));
            VYX_Finish();
            const Image written = Decode(out);
            EXPECT_EQ(written.width, expected.width);
            EXPECT_EQ(Colours(written.pixels), Colours(expected.pixels));
        }
    }
}

// Every cut and every overwritten byte of a small JPEG with an EXIF block:
// the reader's own marker and EXIF parsing must stay inside the file.
TEST_F(Photos, CutAndScribbledExifBlocksAreReadSafely) {
    Image photo{9, 5, Bytes(9 * 5 * 4, 0x40)};
    ASSERT_TRUE(VYX_SaveJPGImage(Path("plain.jpg").c_str(), photo.pixels.data(), 9, 5));
    const Bytes turned = WithExifOrientation(ReadBytes(Path("plain.jpg")), 6, false);
    // SOI and JFIF, APP1 marker and length, "Exif", TIFF header, entry count, entry, next directory.
    const size_t exifEnd = 20 + 4 + 6 + 8 + 2 + 12 + 4;
    const vyx::tool::PhotoRules rules{vyx::tool::kDefaultMaxPixels, true, true};
    std::vector<Bytes> variants;
    for (size_t length = 2; length < exifEnd; ++length) variants.emplace_back(turned.begin(), turned.begin() + length);
    for (size_t at = 2; at < exifEnd; ++at) {
        for (const uint8_t value : {0x00, 0x08, 0xFF}) {
            variants.push_back(turned);
            variants.back()[at] = value;
        }
    }
    for (const Bytes& variant : variants) {
        WriteBytes(Path("variant.jpg"), variant);
        Image image;
        std::string warning, error;
        if (vyx::tool::ReadPhoto(Path("variant.jpg"), rules, image, warning, error)) {
            EXPECT_EQ(image.pixels.size(), size_t{9 * 5 * 4});
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// Whatever fails (the script, the photo, the write, the command line), in
// any command, the folders a run made for its results are gone if it wrote
// none.
TEST_F(Photos, FailedRunsLeaveNoOutputFolder) {
    std::ofstream(Path("bad.vys")) << "VYS2";
    const std::string cords = std::string(VYX_SOURCE_DIR) + "/demos/data/cords.vys";
    ASSERT_EQ(Run("render " + cords + " -q -o " + Path("cords.png")).status, 0);
    WriteText("bad.txt", "width 4\nheight 2\neffect no-such-effect\n");
    const std::string out = " -o " + Path("out/nested/");
    const std::string frames = " --word 3 --step 1 --frames 2 -o " + Path("out/nested");
    const std::string file = " -o " + Path("out/nested/result.png");
    const struct {
        std::string args, shell, reason;
    } cases[] = {
        {"apply " + Path("bad.vys") + " " + kChelsea + out, "", "bad.vys: "},
        {"apply " + kBricks + " " + Path("missing.jpg") + out, "", "missing.jpg: cannot read the file"},
        {"apply " + kBricks + " " + Path("cords.png") + out, "trap '' XFSZ; ulimit -f 64;", "(File too large)"},
        {"animate " + Path("bad.vys") + " --record 0" + frames, "", "bad.vys: "},
        {"animate " + kBricks + " --record 99" + frames, "", "--record 99 is not a record"},
        {"animate " + kBricks + " --record 0" + frames, "trap '' XFSZ; ulimit -f 1;", "(File too large)"},
        {"animate " + kBricks + " --record 0 --word 3 --step 1 --frames 2 -o " + Path("out/nested/a.webp"),
         "trap '' XFSZ; ulimit -f 1;", "(File too large)"},
        {"render " + Path("bad.vys") + file, "", "bad.vys: "},
        {"render " + cords + file, "trap '' XFSZ; ulimit -f 1;", "(File too large)"},
        {"apply " + kBricks + " " + kChelsea + file, "trap '' XFSZ; ulimit -f 1;", "(File too large)"},
        {"compile " + Path("bad.txt") + " " + Path("out/nested/bad.vys"), "", "unknown effect"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Run(c.args, c.shell);
        EXPECT_NE(run.status, 0) << c.args;
        EXPECT_TRUE(Contains(run.err, c.reason)) << run.err;
        EXPECT_FALSE(fs::exists(Path("out"))) << c.args;
    }
    ASSERT_EQ(Run("apply " + kBricks + " " + kChelsea + out + " -q").status, 0);
    EXPECT_EQ(Entries("out/nested"), std::vector<std::string>{"chelsea.png"});
}

}  // namespace
