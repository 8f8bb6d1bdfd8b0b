/*
 * Splits one line of script text into tokens and reads numbers from them. Every mistake is thrown
 * through Fail as a TextError carrying the line number. Tokenize reads quoted strings through
 * ReadQuoted, whose escapes cover those QuoteBytes writes. ParseNumber accepts signed decimal
 * within int32 and hex up to 32 bits.
 */
#include "text_lexer.h"

#include <charconv>

#include "spelling.h"

namespace vyx::tool::text {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted string starting at `i` (on the opening quote), with the escapes
// \\ \" \n \t \r and \xHH; `i` ends past the closing quote.
std::string ReadQuoted(std::string_view line, size_t& i, int number) {
    std::string s;
    for (++i; i < line.size(); ++i) {
        const char c = line[i];
        // The comma expression leaves i one past the closing quote and returns the text read.
        if (c == '"') return ++i, s;
        if (c != '\\') {
            s += c;
            continue;
        }
        // A backslash at the end of the line falls through to "unterminated string".
        if (++i == line.size()) break;
        switch (line[i]) {
            case '\\': s += '\\'; break;
            case '"': s += '"'; break;
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            case 'r': s += '\r'; break;
            case 'x': {
                // A digit missing at the line's end counts as -1.
                const int hi = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
                const int lo = i + 2 < line.size() ? HexDigit(line[i + 2]) : -1;
                if (hi < 0 || lo < 0) Fail(number, "\\x needs two hex digits");
                s += static_cast<char>(hi * 16 + lo);
                // i skips the two digits; the loop's ++i then moves past the last one. For
                // example, \x7F gives byte 127.
                i += 2;
                break;
            }
            default: Fail(number, std::string("unknown escape '\\") + line[i] + "'");
        }
    }
    Fail(number, "unterminated string");
}

}  // namespace

[[noreturn]] void Fail(int line, std::string message) { throw TextError{line, std::move(message)}; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::vector<Token> Tokenize(std::string_view line, int number) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (IsSpace(c)) {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '=') {
            tokens.push_back({"="});
            ++i;
        } else if (c == '"') {
            // Quoted tokens are marked so that LooksNumeric and ParseNumber refuse them.
            tokens.push_back({ReadQuoted(line, i, number), true});
        } else {
            const size_t start = i;
            while (i < line.size() && !IsSpace(line[i]) && line[i] != '=' && line[i] != '#' && line[i] != '"') ++i;
            tokens.push_back({std::string(line.substr(start, i - start))});
        }
    }
    return tokens;
}

bool LooksNumeric(const Token& t) {
    if (t.quoted || t.text.empty()) return false;
    const char c = t.text[0];
    // Only the first character is checked, so -x looks numeric and ParseNumber then rejects it.
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

int32_t ParseNumber(const Token& t, int line, std::string_view what) {
    std::string_view s = t.text;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    // Requiring more than two characters leaves a bare 0x as decimal, where from_chars stops at x
    // and the number is refused.
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    if (hex) s.remove_prefix(2);
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, hex ? 16 : 10);
    // This refuses a bare sign, such as "-", which is empty after the prefix, and any trailing
    // characters, such as 12ab.
    if (t.quoted || s.empty() || end != s.data() + s.size() || ec == std::errc::invalid_argument) {
        Fail(line, "bad number '" + Abbreviated(t.text) + "' for " + std::string(what));
    }
    // A negative value may reach 2^31, hex up to 0xFFFFFFFF, and decimal up to 0x7FFFFFFF. So
    // -0x80000000 is allowed, and 0xFFFFFFFF parses as -1.
    const uint64_t limit = negative ? 0x80000000u : hex ? 0xFFFFFFFFu : 0x7FFFFFFFu;
    if (ec == std::errc::result_out_of_range || magnitude > limit) {
        Fail(line, "number " + Abbreviated(t.text) + " for " + std::string(what) + " is out of range");
    }
    // The value is negated in 64 bits and truncated. For example, -5 becomes 0xFFFFFFFB, which is
    // -5 as int32.
    const uint32_t bits = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    return static_cast<int32_t>(bits);
}

}  // namespace vyx::tool::text
