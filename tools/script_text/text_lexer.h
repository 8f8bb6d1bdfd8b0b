// The words of one line of script text, and the mistakes found in them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyx::tool::text {

// A mistake in the text, at a line (0 when it concerns the whole text).
struct TextError {
    int line;
    std::string message;
};

[[noreturn]] void Fail(int line, std::string message);

struct Token {
    std::string text;
    bool quoted = false;
};

bool IsSpace(char c);

// Words, quoted strings and '=' signs; '#' starts a comment.
std::vector<Token> Tokenize(std::string_view line, int number);

bool LooksNumeric(const Token& t);

// Decimal within int32, or hex up to 0xFFFFFFFF taken as a bit pattern.
int32_t ParseNumber(const Token& t, int line, std::string_view what);

}  // namespace vyx::tool::text
