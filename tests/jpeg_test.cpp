// JPEG reading and writing: real photos, broken files, colour spaces, and the
// encoder's output read back by libjpeg itself.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/vyx.h"
#include "temp_path.h"

namespace fs = std::filesystem;

namespace {

// Test photos and files are found under the source tree named at build time by VYX_SOURCE_DIR.
const std::string kData = std::string(VYX_SOURCE_DIR) + "/tests/data/";
// Buffers are prefilled with this byte, so any byte still holding it afterwards was not written by
// the loader: the fourth byte of each pixel and any guard pixels must keep it.
constexpr uint8_t kUntouched = 0xAB;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, because the
// stream fails at once.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Counts every occurrence, overlapping ones too, because each search resumes one past the last
// hit: "aaa" holds "aa" twice.
size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Writes a JPEG straight through libjpeg, samples interleaved by component;
// `configure` may change the defaults before the quality (100) is set.
void WriteJpeg(const std::string& path, int width, int height, int components, J_COLOR_SPACE space,
               const std::vector<uint8_t>& samples,
               const std::function<void(jpeg_compress_struct&)>& configure = {}) {
    // libjpeg's standard error manager ends the process on a fatal error, so this helper only
    // suits inputs that are known to encode.
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper only; the test goes on to its later checks.
    ASSERT_NE(f, nullptr);
    jpeg_stdio_dest(&info, f);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    // Defaults depend on in_color_space and overwrite settings, so the colour space comes first;
    // `configure` runs after them so its changes survive, and quality 100 with forced baseline is
    // applied last.
    jpeg_set_defaults(&info);
    if (configure) configure(info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Row r starts at r * width * components: for a 3-wide RGB image, row 1 starts at sample
        // 9. libjpeg wants a non-const row but only reads it.
        JSAMPROW row = const_cast<JSAMPLE*>(&samples[info.next_scanline * width * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
}

struct Decoded {
    int width = 0, height = 0;
    int hSampling[3] = {}, vSampling[3] = {};
    // Stays true when the file cannot be opened, so a check for a baseline file then fails instead
    // of passing on an empty result.
    bool progressive = true;
    // For each of the first three components, its table's 64 entries in component order; a table
    // shared by two components appears twice.
    std::vector<uint16_t> quantisers;  // every entry of every table in use
    std::vector<uint8_t> rgb;
};

// An independent decode with libjpeg's own defaults.
Decoded DecodeWithLibjpeg(const std::string& path) {
    // An unopenable file returns the default Decoded, with no sizes or pixels.
    Decoded d;
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return d;
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    d.progressive = info.progressive_mode;
    // Sampling factors and quantisers are read from the header before decompression starts; at
    // most three components fit the arrays.
    for (int c = 0; c < info.num_components && c < 3; ++c) {
        d.hSampling[c] = info.comp_info[c].h_samp_factor;
        d.vSampling[c] = info.comp_info[c].v_samp_factor;
        const JQUANT_TBL* q = info.quant_tbl_ptrs[info.comp_info[c].quant_tbl_no];
        d.quantisers.insert(d.quantisers.end(), q->quantval, q->quantval + DCTSIZE2);
    }
    // Grey and YCbCr files are both asked for as RGB, so `rgb` always holds three samples per
    // pixel, as its size assumes.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    d.width = info.output_width;
    d.height = info.output_height;
    d.rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &d.rgb[info.output_scanline * d.width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return d;
}

// Each test gets its own fresh directory; TearDown removes it with every file the test wrote.
class JpegTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vyx-jpeg-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Temp(const char* name) const { return (dir / name).string(); }

    fs::path dir;
};

// The loader stores B, G, R in bytes 0 to 2 of each pixel and must not touch byte 3; libjpeg's R,
// G, B sample i sits at rgb[3i].
TEST_F(JpegTest, PhotoDecodesToBgrAndKeepsFourthBytes) {
    const std::string photo = kData + "chelsea.jpg";
    int32_t width = 0, height = 0;
    ASSERT_EQ(VYX_GetJPGImageDimensions(photo.c_str(), &width, &height), 1);
    EXPECT_EQ(width, 451);
    EXPECT_EQ(height, 300);

    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, kUntouched);
    ASSERT_EQ(VYX_LoadJPGImage(photo.c_str(), pixels.data()), 1);
    const Decoded ref = DecodeWithLibjpeg(photo);
    ASSERT_EQ(ref.rgb.size(), static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        ASSERT_EQ(pixels[i * 4 + 0], ref.rgb[i * 3 + 2]) << "pixel " << i;
        ASSERT_EQ(pixels[i * 4 + 1], ref.rgb[i * 3 + 1]) << "pixel " << i;
        ASSERT_EQ(pixels[i * 4 + 2], ref.rgb[i * 3 + 0]) << "pixel " << i;
        ASSERT_EQ(pixels[i * 4 + 3], kUntouched) << "pixel " << i;
    }
}

// Six pixels fill bytes 0 to 23 of an eight-pixel buffer; bytes 24 to 31 are the two guard pixels.
TEST_F(JpegTest, TinyColourImageFillsExactlyItsPixels) {
    const std::string path = Temp("tiny.jpg");
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
    WriteJpeg(path, 3, 2, 3, JCS_RGB, rgb);
    int32_t width = 0, height = 0;
    ASSERT_EQ(VYX_GetJPGImageDimensions(path.c_str(), &width, &height), 1);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // Two guard pixels past the image must stay as they were.
    std::vector<uint8_t> pixels(8 * 4, kUntouched);
    ASSERT_EQ(VYX_LoadJPGImage(path.c_str(), pixels.data()), 1);
    const Decoded ref = DecodeWithLibjpeg(path);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(pixels[i * 4 + 0], ref.rgb[i * 3 + 2]);
        EXPECT_EQ(pixels[i * 4 + 1], ref.rgb[i * 3 + 1]);
        EXPECT_EQ(pixels[i * 4 + 2], ref.rgb[i * 3 + 0]);
        EXPECT_EQ(pixels[i * 4 + 3], kUntouched);
    }
    for (size_t b = 24; b < pixels.size(); ++b) EXPECT_EQ(pixels[b], kUntouched);
}

TEST_F(JpegTest, TruncatedScanWarnsOnceAndStillDecodes) {
    std::vector<uint8_t> bytes = ReadBytes(kData + "chelsea.jpg");
    // Half the file cuts the scan short: the loader still returns 1 and writes exactly one message
    // to standard error.
    bytes.resize(bytes.size() / 2);
    const std::string path = Temp("half.jpg");
    WriteBytes(path, bytes);

    std::vector<uint8_t> pixels(451 * 300 * 4, kUntouched);
    testing::internal::CaptureStderr();
    const vyx_bool ok = VYX_LoadJPGImage(path.c_str(), pixels.data());
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(messages, "JPEG Error: Premature end of JPEG file\n");
    // The rows before the cut are the photo's own.
    const Decoded ref = DecodeWithLibjpeg(kData + "chelsea.jpg");
    // Only the red byte of the first ten rows, 4510 pixels, is compared against a decode of the
    // whole photo.
    for (size_t i = 0; i < 451 * 10; ++i) ASSERT_EQ(pixels[i * 4 + 2], ref.rgb[i * 3]);
}

// Messages reach an installed hook instead of standard error: the first
// warning of a decode and every error, each with the library's caption.
TEST_F(JpegTest, MessagesGoToTheInstalledHook) {
    std::vector<uint8_t> bytes = ReadBytes(kData + "chelsea.jpg");
    bytes.resize(bytes.size() / 2);
    const std::string half = Temp("half.jpg");
    WriteBytes(half, bytes);
    const std::string notJpeg = Temp("not.jpg");
    WriteBytes(notJpeg, {'h', 'e', 'l', 'l', 'o'});

    std::vector<std::string> heard;
    // The hook receives caption and text apart; the context pointer carries the vector that
    // records "caption|text".
    VYX_SetMessageHook(
        [](const char* caption, const char* text, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(std::string(caption) + "|" + text);
        },
        &heard);
    std::vector<uint8_t> pixels(451 * 300 * 4);
    testing::internal::CaptureStderr();
    EXPECT_EQ(VYX_LoadJPGImage(half.c_str(), pixels.data()), 1);
    EXPECT_EQ(VYX_LoadJPGImage(notJpeg.c_str(), pixels.data()), 0);
    // Clearing the hook with nulls sends messages back to standard error, which the last part of
    // the test checks.
    VYX_SetMessageHook(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], "JPEG Error|Premature end of JPEG file");
    // A prefix test, since rfind from position 0 only matches at the start; the library text may
    // go on after the caption.
    EXPECT_EQ(heard[1].rfind("JPEG Error|Not a JPEG file", 0), 0u) << heard[1];

    // Without a hook, standard error again.
    testing::internal::CaptureStderr();
    EXPECT_EQ(VYX_LoadJPGImage(notJpeg.c_str(), pixels.data()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("JPEG Error: Not a JPEG file"), std::string::npos);
}

TEST_F(JpegTest, BrokenFilesGiveFalseAndAMessage) {
    const std::string notJpeg = Temp("not.jpg");
    WriteBytes(notJpeg, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
    const std::string empty = Temp("empty.jpg");
    WriteBytes(empty, {});
    struct Case {
        std::string path;
        const char* message;
    };
    // truncated.jpg ends inside a Huffman table: a warning, then an error.
    const Case cases[] = {{notJpeg, "JPEG Error: Not a JPEG file"},
                          {empty, "JPEG Error: "},
                          {kData + "truncated.jpg", "JPEG Error: Bogus Huffman table definition"}};
    // Each case calls both the size probe and the loader, each printing the message once, hence a
    // count of two; an empty file is checked only for the caption.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int32_t width = -7, height = -7;
        std::vector<uint8_t> pixels(16, kUntouched);
        testing::internal::CaptureStderr();
        EXPECT_EQ(VYX_GetJPGImageDimensions(c.path.c_str(), &width, &height), 0);
        EXPECT_EQ(VYX_LoadJPGImage(c.path.c_str(), pixels.data()), 0);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(CountOf(messages, c.message), 2u) << messages;
        // On failure the size outputs keep the caller's -7.
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -7);
    }
}

// A file that does not exist fails without any message and without writing to the outputs.
TEST_F(JpegTest, MissingFileIsQuietlyFalse) {
    const std::string missing = Temp("missing.jpg");
    int32_t width = -7, height = -7;
    std::vector<uint8_t> pixels(16, kUntouched);
    testing::internal::CaptureStderr();
    EXPECT_EQ(VYX_GetJPGImageDimensions(missing.c_str(), &width, &height), 0);
    EXPECT_EQ(VYX_LoadJPGImage(missing.c_str(), pixels.data()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(width, -7);
    EXPECT_EQ(pixels, std::vector<uint8_t>(16, kUntouched));
}

TEST_F(JpegTest, GreyscaleBecomesEqualChannels) {
    const std::string path = Temp("grey.jpg");
    // Flat 8x8 blocks survive quality 100 coding almost exactly.
    std::vector<uint8_t> grey(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) grey[y * 16 + x] = x < 8 ? 40 : 200;
    WriteJpeg(path, 16, 8, 1, JCS_GRAYSCALE, grey);
    std::vector<uint8_t> pixels(16 * 8 * 4, kUntouched);
    ASSERT_EQ(VYX_LoadJPGImage(path.c_str(), pixels.data()), 1);
    for (int i = 0; i < 16 * 8; ++i) {
        const uint8_t* p = &pixels[i * 4];
        EXPECT_NEAR(p[0], grey[i], 1) << "pixel " << i;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        EXPECT_EQ(p[3], kUntouched);
    }
}

TEST_F(JpegTest, CmykIsRefusedButItsSizeIsReported) {
    const std::string path = Temp("cmyk.jpg");
    // A four-component CMYK file: its size is reported, but the load returns 0 and writes nothing.
    WriteJpeg(path, 8, 8, 4, JCS_CMYK, std::vector<uint8_t>(8 * 8 * 4, 100));
    int32_t width = 0, height = 0;
    EXPECT_EQ(VYX_GetJPGImageDimensions(path.c_str(), &width, &height), 1);
    EXPECT_EQ(width, 8);
    std::vector<uint8_t> pixels(8 * 8 * 4, kUntouched);
    EXPECT_EQ(VYX_LoadJPGImage(path.c_str(), pixels.data()), 0);
    EXPECT_EQ(pixels, std::vector<uint8_t>(8 * 8 * 4, kUntouched));
}

// A frame header may name a size the caller's array was never meant to hold;
// the loader refuses it before writing anything.
TEST_F(JpegTest, HostileFrameSizeIsReportedButNotDecoded) {
    const std::string path = Temp("huge.jpg");
    WriteJpeg(path, 8, 8, 3, JCS_RGB, std::vector<uint8_t>(8 * 8 * 3, 90));
    std::vector<uint8_t> bytes = ReadBytes(path);
    size_t sof = 2;
    while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, bytes.size());
    // SOF0: FF C0, length (2), precision (1), height (2), width (2).
    bytes[sof + 5] = 0xEA;  // height 60000
    bytes[sof + 6] = 0x60;
    bytes[sof + 7] = 0xEA;  // width 60000
    bytes[sof + 8] = 0x60;
    WriteBytes(path, bytes);

    int32_t width = 0, height = 0;
    // The size probe reports the header's numbers as they are, while the loader refuses to decode
    // them into an 8x8 buffer.
    EXPECT_EQ(VYX_GetJPGImageDimensions(path.c_str(), &width, &height), 1);
    EXPECT_EQ(width, 60000);
    EXPECT_EQ(height, 60000);
    std::vector<uint8_t> pixels(8 * 8 * 4, kUntouched);
    EXPECT_EQ(VYX_LoadJPGImage(path.c_str(), pixels.data()), 0);
    EXPECT_EQ(pixels, std::vector<uint8_t>(8 * 8 * 4, kUntouched));
}

TEST_F(JpegTest, SavedRedReadsBackRedWithTheEncoderSettings) {
    const int width = 19, height = 11;
    // 0x00FF0000 with a fourth byte the encoder must ignore.
    std::vector<uint8_t> pixels;
    // Bytes are B, G, R, then the fourth byte, so each pixel is pure red.
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {0x00, 0x00, 0xFF, 0x5A});
    const std::string path = Temp("red.jpg");
    ASSERT_EQ(VYX_SaveJPGImage(path.c_str(), pixels.data(), width, height), 1);

    const Decoded d = DecodeWithLibjpeg(path);
    ASSERT_EQ(d.width, width);
    ASSERT_EQ(d.height, height);
    for (size_t i = 0; i < d.rgb.size(); i += 3) {
        EXPECT_GE(d.rgb[i], 253);
        EXPECT_LE(d.rgb[i + 1], 2);
        EXPECT_LE(d.rgb[i + 2], 2);
    }
    // No chroma subsampling, baseline, quality 100 (every quantiser 1).
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(d.hSampling[c], 1);
        EXPECT_EQ(d.vSampling[c], 1);
    }
    EXPECT_FALSE(d.progressive);
    // Three components of 64 quantisers each, every one 1.
    EXPECT_EQ(d.quantisers, std::vector<uint16_t>(3 * DCTSIZE2, 1));

    // And through the library's own loader.
    std::vector<uint8_t> back(pixels.size(), kUntouched);
    ASSERT_EQ(VYX_LoadJPGImage(path.c_str(), back.data()), 1);
    // Byte 2 is the first pixel's red; byte 3 must keep the fill.
    EXPECT_GE(back[2], 253);
    EXPECT_EQ(back[3], kUntouched);
}

// The file is byte for byte what libjpeg writes from R, G, B scanlines with
// the encoder's settings, whatever the fourth bytes hold.
TEST_F(JpegTest, SavedFileIsWhatRgbScanlinesGive) {
    const int width = 37, height = 23;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    uint32_t state = 12345;
    // A linear congruential step modulo 2^32 whose top byte fills every byte, fourth bytes
    // included, so the fourth bytes differ from pixel to pixel.
    for (uint8_t& b : pixels) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    const std::string path = Temp("noise.jpg");
    ASSERT_EQ(VYX_SaveJPGImage(path.c_str(), pixels.data(), width, height), 1);

    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // Reorders each B, G, R, X pixel into R, G, B, dropping the fourth byte, to feed libjpeg the
    // same image.
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        rgb[3 * i] = pixels[4 * i + 2];
        rgb[3 * i + 1] = pixels[4 * i + 1];
        rgb[3 * i + 2] = pixels[4 * i];
    }
    const std::string expected = Temp("expected.jpg");
    WriteJpeg(expected, width, height, 3, JCS_RGB, rgb, [](jpeg_compress_struct& info) {
        // The reference uses 1x1 sampling on all three components and optimised Huffman tables;
        // only with the same settings can the two files match byte for byte.
        for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
        info.optimize_coding = TRUE;
    });
    EXPECT_EQ(ReadBytes(path), ReadBytes(expected));
}

TEST_F(JpegTest, UnsaveableImagesLeaveNoFile) {
    std::vector<uint8_t> pixels(70000 * 4, 0);
    struct Case {
        const void* pixels;
        int32_t width, height;
    };
    // Zero or negative sides, null pixels, and one side past libjpeg's 65500 limit; the
    // 70000-pixel buffer is large enough for each case's pixel count.
    const Case cases[] = {{pixels.data(), 0, 5},  {pixels.data(), 5, 0},     {pixels.data(), -3, 5},
                          {pixels.data(), 5, -3}, {nullptr, 5, 5},           {pixels.data(), 70000, 1},
                          {pixels.data(), 1, 65501}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string path = Temp("never.jpg");
        EXPECT_EQ(VYX_SaveJPGImage(path.c_str(), c.pixels, c.width, c.height), 0);
        EXPECT_FALSE(fs::exists(path));
    }
    // A path inside a directory that does not exist also gives 0.
    EXPECT_EQ(VYX_SaveJPGImage(Temp("no/such/dir.jpg").c_str(), pixels.data(), 4, 4), 0);
}

// A write failure inside the library ends in false with its message and
// leaves no half-written file.
TEST_F(JpegTest, WriteFailureIsReportedAndTheFileRemoved) {
    std::vector<uint8_t> pixels(64 * 64 * 4);
    // The bytes i * 37 vary from one byte to the next, so the 64x64 image does not compress to a
    // small file.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
    const std::string path = Temp("cut.jpg");
    // Inside this limit the save must fail with one write-error message; afterwards the partly
    // written file must be gone.
    vyxtest::WithFileSizeLimit(1000, [&] {
        testing::internal::CaptureStderr();
        EXPECT_EQ(VYX_SaveJPGImage(path.c_str(), pixels.data(), 64, 64), 0);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(CountOf(messages, "JPEG Error: Output file write error"), 1u) << messages;
    });
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
