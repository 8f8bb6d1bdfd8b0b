/*
 * Converts bytes to and from standard base64 text with '=' padding. Encoding packs three bytes at
 * a time into a 24-bit group and reads it as four 6-bit alphabet indices, and decoding reverses
 * that.
 */
#include "base64.h"

#include <algorithm>

namespace vyx::tool::text {
namespace {

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string EncodeBase64(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = bytes[i] << 16;
        if (n > 1) group |= bytes[i + 1] << 8;
        if (n > 2) group |= bytes[i + 2];
        // Example: the bytes 0x4D 0x61 give group 0x4D6100; k = 0, 1 and 2 emit T, W and E, and k
        // = 3 emits '=', giving "TWE=".
        for (size_t k = 0; k < 4; ++k) out += k <= n ? kBase64[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

int Base64Value(char c) {
    const size_t at = kBase64.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool DecodeBase64(std::string_view text, std::vector<uint8_t>& out) {
    if (text.size() % 4 != 0) return false;
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    out.clear();
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            const bool pad = i + k >= text.size() - padding;
            const int v = pad ? 0 : Base64Value(text[i + k]);
            if (v < 0) return false;
            group = group << 6 | v;
        }
        const size_t n = i + 4 == text.size() ? 3 - padding : 3;
        for (size_t k = 0; k < n; ++k) out.push_back(static_cast<uint8_t>(group >> (16 - 8 * k)));
    }
    return true;
}

}  // namespace vyx::tool::text
