#include "png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

namespace vyx::tool {
namespace {

// Raw bytes per strip: enough that restarting the compressor's window at
// each strip costs well under one per cent, few enough that every core has
// strips to take.
constexpr size_t kStripBytes = size_t{1} << 20;
// Strips done or in hand ahead of the one to be written next, per core:
// enough that no core waits for the writer, few enough to bound memory.
constexpr int32_t kStripsAheadPerCore = 3;
constexpr size_t kPixelBytes = 3;

enum Filter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };
constexpr int kFilterCount = 5;

// The ways a strip may be compressed. Filtered rows of a smooth image are
// mostly runs of one byte, which zlib's run-length mode codes in a few bits;
// a noisy texture has few runs, and there Huffman codes alone come out as
// small or smaller and take two thirds of the time (no search for runs).
// Both at level 1: a search for longer matches gains little on filtered
// rows and is several times slower.
struct Method {
    int level;
    int strategy;
};
constexpr Method kRunLength{1, Z_RLE};
constexpr Method kHuffmanOnly{1, Z_HUFFMAN_ONLY};
// zlib's usual search for repeats: where rows are mostly runs, it also finds
// repeated stretches (a third smaller on some smooth scripts); on textures it
// is larger and ten times slower.
constexpr Method kMatchSearch{6, Z_DEFAULT_STRATEGY};

// Bytes that repeat the four before them, out of all: what run-length
// matching saves on. Rendered textures have 5 to 25 %, smooth scripts 60 to
// 100 %, and run-length mode pays from about 30 %.
constexpr double kRunLengthShare = 0.3;

double RunShare(const std::vector<uint8_t>& raw) {
    size_t repeats = 0;
    for (size_t i = 4; i < raw.size(); ++i) {
        const uint8_t b = raw[i];
        const int same = (b == raw[i - 1]) + (b == raw[i - 2]) + (b == raw[i - 3]) + (b == raw[i - 4]);
        repeats += same == 4;
    }
    return raw.empty() ? 0.0 : static_cast<double>(repeats) / static_cast<double>(raw.size());
}

// The ways worth trying on `raw` at `level`; the smallest result is kept.
std::vector<Method> MethodsFor(const std::vector<uint8_t>& raw, PngLevel level) {
    const bool runs = RunShare(raw) >= kRunLengthShare;
    if (level != PngLevel::kSmall) return {runs ? kRunLength : kHuffmanOnly};
    if (runs) return {kRunLength, kHuffmanOnly, kMatchSearch};
    return {kRunLength, kHuffmanOnly};
}

// The zlib header's second byte: the level class it states (fastest, fast,
// default), checked so that the two bytes are a multiple of 31.
uint8_t ZlibFlags(PngLevel level) {
    const int levelClass = level == PngLevel::kFast ? 0 : level == PngLevel::kDefault ? 1 : 2;
    const int flags = levelClass << 6;
    return static_cast<uint8_t>(flags + (31 - (0x78 * 256 + flags) % 31) % 31);
}

// Row y of the image as RGB bytes.
void RgbRow(const PixelRows& image, int32_t y, uint8_t* rgb) {
    const uint8_t* in = image.pixels + static_cast<size_t>(y) * image.width * 4;
    for (int32_t x = 0; x < image.width; ++x, in += 4, rgb += 3) {
        rgb[0] = in[2];
        rgb[1] = in[1];
        rgb[2] = in[0];
    }
}

uint32_t Magnitude(uint8_t value) {
    const int v = static_cast<int8_t>(value);
    return static_cast<uint32_t>(v < 0 ? -v : v);
}

uint8_t PaethPredictor(int a, int b, int c) {
    const int towardA = b - c, towardB = a - c;  // |p - a| and |p - b| for p = a + b - c
    const int pa = std::abs(towardA), pb = std::abs(towardB), pc = std::abs(towardA + towardB);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

template <Filter kFilter>
uint8_t Predicted(int a, int b, int c) {
    if constexpr (kFilter == kSub) return static_cast<uint8_t>(a);
    if constexpr (kFilter == kUp) return static_cast<uint8_t>(b);
    if constexpr (kFilter == kAverage) return static_cast<uint8_t>((a + b) / 2);
    if constexpr (kFilter == kPaeth) return PaethPredictor(a, b, c);
    return 0;
}

// Row bytes minus their prediction from the byte to the left (a), above
// (b) and above-left (c); returns the sum of the results read as signed,
// for the usual heuristic: the filter with the least sum wins. The first
// pixel, with nothing to its left, apart, so that the rest is one loop
// without branches that the compiler turns into vector code.
template <Filter kFilter>
uint64_t FilterRow(const uint8_t* __restrict row, const uint8_t* __restrict above, size_t length,
                   uint8_t* __restrict out) {
    uint64_t magnitude = 0;
    const size_t first = std::min(length, kPixelBytes);
    for (size_t i = 0; i < first; ++i) {
        out[i] = static_cast<uint8_t>(row[i] - Predicted<kFilter>(0, above[i], 0));
        magnitude += Magnitude(out[i]);
    }
    // Summed in blocks whose sums fit 32 bits, which keeps the loop in vector code.
    constexpr size_t kBlock = size_t{1} << 24;
    for (size_t begin = first; begin < length; begin += kBlock) {
        const size_t end = std::min(length, begin + kBlock);
        uint32_t sum = 0;
        for (size_t i = begin; i < end; ++i) {
            const auto value = static_cast<uint8_t>(
                row[i] - Predicted<kFilter>(row[i - kPixelBytes], above[i], above[i - kPixelBytes]));
            out[i] = value;
            sum += Magnitude(value);
        }
        magnitude += sum;
    }
    return magnitude;
}

using RowFilter = uint64_t (*)(const uint8_t*, const uint8_t*, size_t, uint8_t*);
constexpr RowFilter kRowFilters[kFilterCount] = {FilterRow<kNone>, FilterRow<kSub>, FilterRow<kUp>,
                                                 FilterRow<kAverage>, FilterRow<kPaeth>};

// Rows [begin, end) filtered, each led by its filter byte: the filter of
// least sum, or Paeth alone at the fast level.
std::vector<uint8_t> FilteredRows(const PixelRows& image, int32_t begin, int32_t end, PngLevel level) {
    const size_t length = static_cast<size_t>(image.width) * kPixelBytes;
    std::vector<uint8_t> out((length + 1) * static_cast<size_t>(end - begin));
    std::vector<uint8_t> above(length, 0), row(length), trial(length);
    if (begin > 0) RgbRow(image, begin - 1, above.data());
    const int firstFilter = level == PngLevel::kFast ? kPaeth : kNone;
    uint8_t* at = out.data();
    for (int32_t y = begin; y < end; ++y, at += length + 1) {
        RgbRow(image, y, row.data());
        uint64_t best = UINT64_MAX;
        for (int f = firstFilter; f < kFilterCount; ++f) {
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

// `raw` as raw deflate data by `method`. Every strip but the last ends on a
// byte boundary with its blocks open (a full flush), so the strips joined in
// order are one stream.
std::vector<uint8_t> Deflated(const std::vector<uint8_t>& raw, Method method, bool last) {
    z_stream z{};
    if (deflateInit2(&z, method.level, Z_DEFLATED, -15, 8, method.strategy) != Z_OK) throw std::bad_alloc();
    // Room for the worst case, plus the flush's empty stored block.
    std::vector<uint8_t> out;
    try {
        out.resize(deflateBound(&z, raw.size()) + 16);
    } catch (const std::exception&) {
        deflateEnd(&z);
        throw;
    }
    z.next_in = const_cast<uint8_t*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    const bool done = last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    out.resize(z.total_out);
    deflateEnd(&z);
    if (!done) throw std::bad_alloc();
    return out;
}

constexpr uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};

// One strip's IDAT chunk, all but its length and its end: the first strip's
// data starts with the zlib header, and the last strip's checksum of the
// whole stream is added when the strips are joined.
struct Strip {
    std::vector<uint8_t> data;
    uLong crc = 0;  // of the chunk type and data
    uLong adler = 1;
    size_t rawBytes = 0;
};

Strip CompressStrip(const PixelRows& image, int32_t begin, int32_t end, PngLevel level, bool first, bool last) {
    const std::vector<uint8_t> raw = FilteredRows(image, begin, end, level);
    Strip strip;
    strip.rawBytes = raw.size();
    strip.adler = adler32(strip.adler, raw.data(), static_cast<uInt>(raw.size()));
    for (const Method method : MethodsFor(raw, level)) {
        std::vector<uint8_t> data = Deflated(raw, method, last);
        if (strip.data.empty() || data.size() < strip.data.size()) strip.data.swap(data);
    }
    if (first) strip.data.insert(strip.data.begin(), {0x78, ZlibFlags(level)});
    strip.crc = crc32(crc32(0, kIdat, 4), strip.data.data(), static_cast<uInt>(strip.data.size()));
    return strip;
}

std::array<uint8_t, 4> BigEndian(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

// `crc` is that of the chunk's type and data.
bool PutChunk(const ByteSink& sink, std::span<const uint8_t, 4> type, std::span<const uint8_t> data, uLong crc) {
    return sink(BigEndian(static_cast<uint32_t>(data.size()))) && sink(type) && sink(data) &&
           sink(BigEndian(static_cast<uint32_t>(crc)));
}

bool PutChunk(const ByteSink& sink, const char (&name)[5], std::span<const uint8_t> data) {
    const std::span<const uint8_t, 4> type(reinterpret_cast<const uint8_t*>(name), 4);
    const uLong crc = crc32(crc32(0, type.data(), 4), data.data(), static_cast<uInt>(data.size()));
    return PutChunk(sink, type, data, crc);
}

bool PutHeader(const ByteSink& sink, const PixelRows& image) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Width, height, then 8-bit RGB, deflate, adaptive filters, not interlaced.
    std::array<uint8_t, 13> header{0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
    const auto width = BigEndian(static_cast<uint32_t>(image.width));
    const auto height = BigEndian(static_cast<uint32_t>(image.height));
    std::copy(width.begin(), width.end(), header.begin());
    std::copy(height.begin(), height.end(), header.begin() + 4);
    return sink(kSignature) && PutChunk(sink, "IHDR", header);
}

// Compresses the strips on every core and hands them to the sink in order.
// A core that finishes the strip to be written next writes it and any that
// follow; no core runs further ahead of the writer than the window allows.
class StripWriter {
public:
    StripWriter(const PixelRows& image, PngLevel level, const ByteSink& sink, int32_t stripRows, int32_t cores)
        : image_(image),
          level_(level),
          sink_(sink),
          stripRows_(stripRows),
          count_((image.height + stripRows - 1) / stripRows),
          window_(kStripsAheadPerCore * cores),
          strips_(static_cast<size_t>(count_)),
          ready_(static_cast<size_t>(count_), false) {}

    void Work() {
        std::unique_lock lock(mutex_);
        while (!stopped() && next_ < count_) {
            if (next_ >= written_ + window_) {
                moved_.wait(lock);
                continue;
            }
            const int32_t i = next_++;
            lock.unlock();
            Strip strip;
            bool made = true;
            try {
                const int32_t begin = i * stripRows_;
                strip = CompressStrip(image_, begin, std::min(image_.height, begin + stripRows_), level_, i == 0,
                                      i == count_ - 1);
            } catch (const std::exception&) {
                made = false;
            }
            lock.lock();
            if (!made) outOfMemory_ = true;
            strips_[i] = std::move(strip);
            ready_[i] = true;
            if (!writing_) WriteReady(lock);
            moved_.notify_all();
        }
    }

    bool outOfMemory() const { return outOfMemory_; }
    bool sinkFailed() const { return sinkFailed_; }

private:
    bool stopped() const { return outOfMemory_ || sinkFailed_; }

    // Writes the strips that are ready in order, the lock let go meanwhile.
    void WriteReady(std::unique_lock<std::mutex>& lock) {
        writing_ = true;
        while (!stopped() && written_ < count_ && ready_[written_]) {
            Strip strip = std::move(strips_[written_]);
            const bool last = written_ == count_ - 1;
            lock.unlock();
            bool ok = false, threw = false;
            try {
                ok = PutStrip(strip, last);
            } catch (const std::exception&) {
                threw = true;
            }
            lock.lock();
            if (threw) outOfMemory_ = true;
            if (!ok && !threw) sinkFailed_ = true;
            ++written_;
            moved_.notify_all();
        }
        writing_ = false;
    }

    bool PutStrip(Strip& strip, bool last) {
        adler_ = adler32_combine(adler_, strip.adler, static_cast<z_off_t>(strip.rawBytes));
        if (last) {
            const auto checksum = BigEndian(static_cast<uint32_t>(adler_));
            strip.data.insert(strip.data.end(), checksum.begin(), checksum.end());
            strip.crc = crc32(strip.crc, checksum.data(), 4);
        }
        return PutChunk(sink_, kIdat, strip.data, strip.crc);
    }

    const PixelRows& image_;
    const PngLevel level_;
    const ByteSink& sink_;
    const int32_t stripRows_;
    const int32_t count_;
    const int32_t window_;
    std::vector<Strip> strips_;
    std::vector<bool> ready_;
    std::mutex mutex_;
    std::condition_variable moved_;
    int32_t next_ = 0;
    int32_t written_ = 0;
    bool writing_ = false;
    bool outOfMemory_ = false;
    bool sinkFailed_ = false;
    uLong adler_ = 1;  // touched by the one writer at a time
};

}  // namespace

bool WritePng(const PixelRows& image, PngLevel level, const ByteSink& sink, std::string& error) {
    if (image.width <= 0 || image.height <= 0) return error = "cannot encode an empty image as PNG", false;
    const size_t rowBytes = static_cast<size_t>(image.width) * kPixelBytes + 1;
    const auto stripRows = static_cast<int32_t>(std::clamp<size_t>(kStripBytes / rowBytes, 1, INT32_MAX));
    const int32_t cores = std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
    if (!PutHeader(sink, image)) return false;
    bool outOfMemory = false, sinkFailed = false;
    try {
        StripWriter writer(image, level, sink, stripRows, cores);
        std::vector<std::thread> threads;
        try {
            for (int32_t t = 1; t < cores; ++t) threads.emplace_back([&] { writer.Work(); });
        } catch (const std::exception&) {
            // Fewer threads only make it slower.
        }
        writer.Work();
        for (std::thread& t : threads) t.join();
        outOfMemory = writer.outOfMemory();
        sinkFailed = writer.sinkFailed();
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    if (outOfMemory) return error = "not enough memory to encode the PNG image", false;
    return !sinkFailed && PutChunk(sink, "IEND", {});
}

bool EncodePngStrips(const Image& image, PngLevel level, std::vector<uint8_t>& png, std::string& error) {
    png.clear();
    const ByteSink append = [&](std::span<const uint8_t> bytes) {
        try {
            png.insert(png.end(), bytes.begin(), bytes.end());
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    if (WritePng({image.pixels.data(), image.width, image.height}, level, append, error)) return true;
    if (error.empty()) error = "not enough memory to encode the PNG image";
    return false;
}

}  // namespace vyx::tool
