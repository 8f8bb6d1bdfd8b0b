#include "png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>
#include <thread>

namespace vyx::tool {
namespace {

// Raw bytes per strip: enough that restarting the compressor's window at
// each strip costs well under one per cent, few enough that every core has
// strips to take.
constexpr size_t kStripBytes = size_t{1} << 20;

enum Filter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };
constexpr int kFilterCount = 5;

int ZlibLevel(PngLevel level) {
    switch (level) {
        case PngLevel::kFast: return 1;
        case PngLevel::kSmall: return 6;
        case PngLevel::kDefault: break;
    }
    return 3;
}

// The second byte of the zlib header: the level class it states, checked
// so that the two bytes are a multiple of 31.
uint8_t ZlibFlags(int level) {
    const int levelClass = level == 1 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const int flags = levelClass << 6;
    return static_cast<uint8_t>(flags + (31 - (0x78 * 256 + flags) % 31) % 31);
}

uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Row y of the image as RGB bytes.
void RgbRow(const Image& image, int32_t y, uint8_t* rgb) {
    const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width * 4;
    for (int32_t x = 0; x < image.width; ++x, in += 4, rgb += 3) {
        rgb[0] = in[2];
        rgb[1] = in[1];
        rgb[2] = in[0];
    }
}

// Row bytes minus their prediction from the byte to the left (a), above
// (b) and above-left (c); returns the sum of the results read as signed,
// for the usual heuristic: the filter with the least sum wins.
template <Filter kFilter>
uint8_t Predicted(int a, int b, int c) {
    if constexpr (kFilter == kSub) return static_cast<uint8_t>(a);
    if constexpr (kFilter == kUp) return static_cast<uint8_t>(b);
    if constexpr (kFilter == kAverage) return static_cast<uint8_t>((a + b) / 2);
    if constexpr (kFilter == kPaeth) return Paeth(a, b, c);
    return 0;
}

// Row bytes minus their prediction from the byte to the left (a), above
// (b) and above-left (c); returns the sum of the results read as signed,
// for the usual heuristic: the filter with the least sum wins. The first
// pixel, with nothing to its left, apart, so the rest of the loop has no
// branch.
template <Filter kFilter>
uint64_t FilterRow(const uint8_t* row, const uint8_t* above, size_t length, uint8_t* out) {
    constexpr size_t kPixelBytes = 3;
    uint64_t magnitude = 0;
    const auto put = [&](size_t i, int a, int c) {
        const auto value = static_cast<uint8_t>(row[i] - Predicted<kFilter>(a, above[i], c));
        out[i] = value;
        magnitude += static_cast<uint64_t>(std::abs(static_cast<int8_t>(value)));
    };
    const size_t first = std::min(length, kPixelBytes);
    for (size_t i = 0; i < first; ++i) put(i, 0, 0);
    for (size_t i = first; i < length; ++i) put(i, row[i - kPixelBytes], above[i - kPixelBytes]);
    return magnitude;
}

using RowFilter = uint64_t (*)(const uint8_t*, const uint8_t*, size_t, uint8_t*);
constexpr RowFilter kRowFilters[kFilterCount] = {FilterRow<kNone>, FilterRow<kSub>, FilterRow<kUp>,
                                                 FilterRow<kAverage>, FilterRow<kPaeth>};

// Rows [begin, end) filtered, each led by its filter byte.
std::vector<uint8_t> FilteredRows(const Image& image, int32_t begin, int32_t end) {
    const size_t length = static_cast<size_t>(image.width) * 3;
    std::vector<uint8_t> out((length + 1) * static_cast<size_t>(end - begin));
    std::vector<uint8_t> above(length, 0), row(length), trial(length);
    if (begin > 0) RgbRow(image, begin - 1, above.data());
    uint8_t* at = out.data();
    for (int32_t y = begin; y < end; ++y, at += length + 1) {
        RgbRow(image, y, row.data());
        uint64_t best = UINT64_MAX;
        for (int f = 0; f < kFilterCount; ++f) {
            const uint64_t magnitude = kRowFilters[f](row.data(), above.data(), length, trial.data());
            if (magnitude >= best) continue;
            best = magnitude;
            at[0] = static_cast<uint8_t>(f);
            std::copy(trial.begin(), trial.end(), at + 1);
        }
        std::swap(row, above);
    }
    return out;
}

struct Strip {
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t rawBytes = 0;
};

// One strip as raw deflate data. Every strip but the last ends on a byte
// boundary with its blocks open (a full flush), so the strips joined in
// order are one stream.
Strip DeflateStrip(const Image& image, int32_t begin, int32_t end, int level, bool last) {
    std::vector<uint8_t> raw = FilteredRows(image, begin, end);
    Strip strip;
    strip.rawBytes = raw.size();
    strip.adler = adler32(strip.adler, raw.data(), static_cast<uInt>(raw.size()));
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) throw std::bad_alloc();
    // Room for the worst case, plus the flush's empty stored block.
    strip.deflated.resize(deflateBound(&z, raw.size()) + 16);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = strip.deflated.data();
    z.avail_out = static_cast<uInt>(strip.deflated.size());
    const int status = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    const bool done = last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    strip.deflated.resize(z.total_out);
    deflateEnd(&z);
    if (!done) throw std::bad_alloc();
    return strip;
}

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t length) {
    PutBigEndian(out, static_cast<uint32_t>(length));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(4 + length));
    PutBigEndian(out, static_cast<uint32_t>(crc));
}

// The strips compressed on every core, in any order, each into its place.
std::vector<Strip> DeflateStrips(const Image& image, int32_t stripRows, int level) {
    const int32_t count = (image.height + stripRows - 1) / stripRows;
    std::vector<Strip> strips(static_cast<size_t>(count));
    std::atomic<int32_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        try {
            for (int32_t i; !failed && (i = next++) < count;) {
                const int32_t begin = i * stripRows;
                strips[i] = DeflateStrip(image, begin, std::min(image.height, begin + stripRows), level, i == count - 1);
            }
        } catch (const std::exception&) {
            failed = true;
        }
    };
    const int32_t helpers = std::min<int32_t>(count, static_cast<int32_t>(std::thread::hardware_concurrency())) - 1;
    std::vector<std::thread> threads;
    try {
        for (int32_t t = 0; t < helpers; ++t) threads.emplace_back(work);
    } catch (const std::exception&) {
        // Fewer threads only make it slower.
    }
    work();
    for (std::thread& t : threads) t.join();
    if (failed) throw std::bad_alloc();
    return strips;
}

void PutHeader(std::vector<uint8_t>& png, const Image& image) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.insert(png.end(), kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    PutBigEndian(header, static_cast<uint32_t>(image.width));
    PutBigEndian(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, adaptive filters, not interlaced
    PutChunk(png, "IHDR", header.data(), header.size());
}

// One IDAT chunk per strip: the zlib header before the first strip's data,
// the checksum of all of it after the last.
void PutStrips(std::vector<uint8_t>& png, std::vector<Strip>& strips, int level) {
    uLong adler = 1;
    for (size_t i = 0; i < strips.size(); ++i) {
        std::vector<uint8_t>& data = strips[i].deflated;
        adler = adler32_combine(adler, strips[i].adler, static_cast<z_off_t>(strips[i].rawBytes));
        if (i == 0) data.insert(data.begin(), {0x78, ZlibFlags(level)});
        if (i + 1 == strips.size()) PutBigEndian(data, static_cast<uint32_t>(adler));
        PutChunk(png, "IDAT", data.data(), data.size());
        std::vector<uint8_t>().swap(data);
    }
}

}  // namespace

bool EncodePngStrips(const Image& image, PngLevel level, std::vector<uint8_t>& png, std::string& error) {
    if (image.width <= 0 || image.height <= 0) return error = "cannot encode an empty image as PNG", false;
    const size_t rowBytes = static_cast<size_t>(image.width) * 3 + 1;
    const auto stripRows = static_cast<int32_t>(std::clamp<size_t>(kStripBytes / rowBytes, 1, INT32_MAX));
    const int zlibLevel = ZlibLevel(level);
    try {
        std::vector<Strip> strips = DeflateStrips(image, stripRows, zlibLevel);
        size_t total = 64;
        for (const Strip& s : strips) total += s.deflated.size() + 12;
        png.clear();
        png.reserve(total);
        PutHeader(png, image);
        PutStrips(png, strips, zlibLevel);
        PutChunk(png, "IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        return error = "not enough memory to encode the PNG image", false;
    }
    return true;
}

}  // namespace vyx::tool
