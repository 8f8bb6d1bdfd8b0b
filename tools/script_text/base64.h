// Base64 for the image and trailing bytes that script text carries inline.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyx::tool::text {

std::string EncodeBase64(std::span<const uint8_t> bytes);
// The value of one base64 character, or -1.
int Base64Value(char c);
// Decodes base64 text without whitespace; false on a bad character or length.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>& out);

}  // namespace vyx::tool::text
