// Lays out a script's bytes at compile time, as in a ".vys" file: words
// little-endian, text fields zero-padded. Demos that carry a script in their
// own data build it with this.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace vyxdemos {

template <size_t Bytes>
class ScriptBytes {
public:
    constexpr void word(int32_t value) {
        const auto v = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes_[at_++] = static_cast<uint8_t>(v >> shift);
    }
    constexpr void words(std::initializer_list<int32_t> values) {
        for (int32_t v : values) word(v);
    }
    constexpr void text(const char* s, size_t fieldBytes) {
        for (size_t i = 0; i < fieldBytes; ++i) bytes_[at_++] = *s ? static_cast<uint8_t>(*s++) : 0;
    }
    constexpr void byte(uint8_t b) { bytes_[at_++] = b; }
    constexpr std::array<uint8_t, Bytes> bytes() const { return bytes_; }

private:
    std::array<uint8_t, Bytes> bytes_{};
    size_t at_ = 0;
};

}  // namespace vyxdemos
