// Shared by the fuzz targets: a reader over the fuzzer's bytes, test images,
// and the limits that keep one input small and quick.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vyxfuzz {

// Drawing work one input may do: under a millisecond of brush stamping.
// Effects that bound their work by the run's budget stop there; an effect
// that is slow beyond its budget shows up as a timeout.
constexpr int64_t kFuzzWorkPerRun = int64_t{1} << 16;
// The record target's budget: one record alone, so every kind can run at
// the fuzz sizes (noise octaves draws its 130 x 130 nodes per octave, some
// 1.4 million units, whatever the size). Scripts keep the smaller budget:
// their many records would spend this one on brushes.
constexpr int64_t kFuzzWorkPerRecord = int64_t{1} << 21;

// Memory the loader may hold for one script's records.
constexpr uint64_t kFuzzRecordMemory = uint64_t{64} << 20;

// Consumes the fuzzer's bytes from the front; reads past the end give zeros.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    int32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(w);
    }
    // The next n bytes (fewer at the end), copied so that a read past them is caught.
    std::vector<uint8_t> Take(size_t n) {
        n = std::min(n, Left());
        std::vector<uint8_t> bytes(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return bytes;
    }
    size_t Left() const { return size_ - pos_; }
    const uint8_t* Rest() const { return data_ + pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A deterministic picture with every byte value present, so effects that look
// at colours (thresholds, masks, channel maths) have something to chew on.
inline std::vector<uint8_t> TestPicture(int32_t width, int32_t height, uint8_t seed) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint32_t state = 0x9E3779B9u ^ seed;
    for (uint8_t& b : pixels) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    return pixels;
}

}  // namespace vyxfuzz
