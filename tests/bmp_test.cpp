// The 32-bit BMP writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/vyx.h"
#include "temp_path.h"

namespace {

// Saves through VYX_SaveBMPImage, expects the success result 1, and reads the whole file back as
// bytes; the empty braces stand for the end-of-stream iterator.
std::vector<uint8_t> SaveAndRead(const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    std::string path = vyxtest::TempPath("out.bmp");
    EXPECT_EQ(VYX_SaveBMPImage(path.c_str(), pixels.data(), width, height), 1);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads a little-endian 32-bit value starting at byte at. The top byte is widened to uint32_t
// before the shift by 24, so a byte of 0x80 or more cannot land in the sign bit of int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

TEST(BmpWriter, HeadersAndBottomUpRows) {
    auto file = SaveAndRead({0x00FF0000, 0x000000FF}, 2, 1);
    // 62 bytes = 14 file header + 40 info header + 2 pixels of 4 bytes. The expected header is:
    // the size 62, the pixel offset 54, the info size 40, width 2, height 1 (positive, so rows run
    // bottom-up), 1 plane and 32 bits.
    ASSERT_EQ(file.size(), 62u);
    const std::vector<uint8_t> header = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                         2,   0,   0,  0, 1, 0, 0, 0, 1, 0, 32, 0};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    // Offsets 30 through 50 hold the six remaining info fields, and each must be zero.
    for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(U32(file, at), 0u) << at;
    // Pixels are stored little-endian, so 0x00FF0000 becomes 00 00 FF 00.
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 8, file.end()),
              (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}));

    // With height 2 the second row, 0xAABBCCDD, is written first at offset 54, because rows are
    // stored bottom-up.
    file = SaveAndRead({0x11223344, 0xAABBCCDD}, 1, 2);  // fourth bytes kept as they are
    EXPECT_EQ(U32(file, 54), 0xAABBCCDDu);
    EXPECT_EQ(U32(file, 58), 0x11223344u);
}

TEST(BmpWriter, RejectsWhatItCannotWrite) {
    uint32_t pixel = 0;
    EXPECT_EQ(VYX_SaveBMPImage("/nonexistent/dir/out.bmp", &pixel, 1, 1), 0);
    EXPECT_EQ(VYX_SaveBMPImage(nullptr, &pixel, 1, 1), 0);
    std::string path = vyxtest::TempPath("reject.bmp");
    EXPECT_EQ(VYX_SaveBMPImage(path.c_str(), &pixel, -1, 1), 0);
    // 40000 * 40000 * 4 is 6.4e9 bytes, more than a 32-bit size field holds.
    EXPECT_EQ(VYX_SaveBMPImage(path.c_str(), &pixel, 40000, 40000), 0);  // beyond the size field
    // An image without pixels is refused, as the JPEG writer refuses it.
    EXPECT_EQ(VYX_SaveBMPImage(path.c_str(), &pixel, 5, 0), 0);
    EXPECT_EQ(VYX_SaveBMPImage(path.c_str(), &pixel, 0, 5), 0);
    // None of the refused calls may leave a file at path.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A write that runs out of room fails and leaves no partial file behind.
TEST(BmpWriter, WriteFailureLeavesNoFile) {
    // 64 * 64 * 4 = 16384 pixel bytes plus the headers, far past the 1000-byte limit.
    const std::vector<uint32_t> pixels(64 * 64, 0x00123456);
    const std::string path = vyxtest::TempPath("cut.bmp");
    vyxtest::WithFileSizeLimit(1000, [&] { EXPECT_EQ(VYX_SaveBMPImage(path.c_str(), pixels.data(), 64, 64), 0); });
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
