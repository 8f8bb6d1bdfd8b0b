/*
 * Converts between a plain-text script language and the binary script bytes the engine loads, in
 * both directions. Compiling tokenizes each line, lets a Parser fill a ScriptText (header fields,
 * effect records with their words, images and optional trailing bytes), then lays out header, flag
 * bytes and records and asks the engine to load the result before handing it back. Dumping first
 * has the engine load the bytes, then a Printer walks the stored records beside the engine's
 * loaded copy to print text that compiles back to the same bytes. Every text mistake is thrown as
 * a TextError carrying a line number and is caught only at the public entry points, which prefix
 * the source name.
 */
#include "script_text.h"

#include <sys/stat.h>
#include <unistd.h>
#include <ucl/ucl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/engine.h"
#include "engine/loader.h"
#include "engine/effect_kind.h"
#include "files.h"
#include "image_input.h"
#include "spelling.h"
#include "word_names.h"

namespace vyx::tool {
namespace {

constexpr int32_t kMagic = 0x32535956;  // "VYS2"
// Scripts of this version or later store one tileable flag byte per record right after the header.
constexpr int32_t kFirstVersionWithFlagBytes = 300;
constexpr int32_t kDefaultVersion = 301;
// Largest stored size of an image record's words, in bytes (14 words); the image bytes follow.
constexpr int32_t kImageRecordBytes = 56;
// Word index holding the packed length of a compressed image, or 0 when the image is raw.
constexpr int32_t kCompressedLengthWord = 13;
// The comment occupies bytes 28 .. 91 of the header, which are words 7 .. 22.
constexpr int kCommentOffset = 28;
constexpr int kCommentBytes = 64;
constexpr int kBase64LineLength = 76;

// Word indexes into the header; kComment is the first of the 16 words the comment covers, so the
// next field is word 23.
enum HeaderWord { kHeaderSize, kMagicWord, kVersion, kRecordCount, kWidth, kHeight, kDefaultFlag,
                  kComment, kBufferCount = 23, kRandomMode = 24, kHeaderWords = 25 };

using Header = std::array<int32_t, kHeaderWords>;

// Ties a text keyword to the header word it sets.
struct HeaderField {
    std::string_view keyword;
    int word;
};

// Numeric header fields in the order they are stored and printed.
constexpr HeaderField kHeaderFields[] = {
    {"version", kVersion},         {"width", kWidth},         {"height", kHeight},
    {"default-flag", kDefaultFlag}, {"buffers", kBufferCount}, {"random-mode", kRandomMode},
};

// The two effect ids whose records carry pixel data after their words and so take image items,
// size-field and a restricted word range.
bool IsImageRecord(int32_t id) { return id == 40 || id == 47; }

// A mistake in the text, at a line (0 when it concerns the whole text).
struct TextError {
    // Line numbers start at 1, so 0 is free to mean the whole text.
    int line;
    std::string message;
};

// Every parse and build error leaves through this throw; only CompileScriptText catches it.
[[noreturn]] void Fail(int line, std::string message) { throw TextError{line, std::move(message)}; }

std::string Hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%X", v);
    return s;
}

// ---------------------------------------------------------------- base64

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64 with '=' padding and no line breaks; the caller splits the output into lines.
std::string EncodeBase64(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        // Packs up to three bytes big-endian into 24 bits, missing bytes staying 0; e.g. {0x4D,
        // 0x61} gives 0x4D6100.
        uint32_t group = bytes[i] << 16;
        if (n > 1) group |= bytes[i + 1] << 8;
        if (n > 2) group |= bytes[i + 2];
        // A group of n bytes yields n+1 characters and the rest '=': 0x4D6100 with n=2 gives
        // "TWE=".
        for (size_t k = 0; k < 4; ++k) out += k <= n ? kBase64[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// Index of `c` in the alphabet, which is its 6-bit value, or -1 for anything else including '='.
int Base64Value(char c) {
    const size_t at = kBase64.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Decodes base64 text without whitespace; false on a bad character or length.
bool DecodeBase64(std::string_view text, std::vector<uint8_t>& out) {
    if (text.size() % 4 != 0) return false;
    // At most two trailing '=' count as padding; an '=' elsewhere fails in Base64Value, so "TW=E"
    // is refused.
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    out.clear();
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            // Padding positions contribute zero bits, so "TWE=" still builds the group 0x4D6100.
            const bool pad = i + k >= text.size() - padding;
            const int v = pad ? 0 : Base64Value(text[i + k]);
            if (v < 0) return false;
            group = group << 6 | v;
        }
        // Only the last group loses a byte per padding character: "TWE=" yields 2 bytes, 0x4D
        // 0x61. Empty text yields no bytes and succeeds.
        const size_t n = i + 4 == text.size() ? 3 - padding : 3;
        for (size_t k = 0; k < n; ++k) out.push_back(static_cast<uint8_t>(group >> (16 - 8 * k)));
    }
    return true;
}

// ---------------------------------------------------------------- lexing

struct Token {
    // The token's characters, with escapes already resolved for quoted strings.
    std::string text;
    // Set for quoted strings so that "=" or a number in quotes is never taken as syntax or a
    // value.
    bool quoted = false;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted string starting at `i` (on the opening quote), with the escapes
// \\ \" \n \t \r and \xHH; `i` ends past the closing quote.
std::string ReadQuoted(std::string_view line, size_t& i, int number) {
    // The escapes match QuoteBytes below, so printed comments read back as the same bytes.
    std::string s;
    for (++i; i < line.size(); ++i) {
        const char c = line[i];
        // The comma expression moves `i` past the closing quote before returning the string.
        if (c == '"') return ++i, s;
        if (c != '\\') {
            s += c;
            continue;
        }
        // A backslash as the line's last character leaves the loop and is reported as an
        // unterminated string.
        if (++i == line.size()) break;
        switch (line[i]) {
            case '\\': s += '\\'; break;
            case '"': s += '"'; break;
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            case 'r': s += '\r'; break;
            // Two hex digits form one byte: \x41 gives 'A', then `i` skips the digits.
            case 'x': {
                const int hi = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
                const int lo = i + 2 < line.size() ? HexDigit(line[i + 2]) : -1;
                if (hi < 0 || lo < 0) Fail(number, "\\x needs two hex digits");
                s += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default: Fail(number, std::string("unknown escape '\\") + line[i] + "'");
        }
    }
    Fail(number, "unterminated string");
}

// Newline is absent because lines are split on '\n' first; '\r' is whitespace, so CRLF text parses
// too.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Words, quoted strings and '=' signs; '#' starts a comment.
std::vector<Token> Tokenize(std::string_view line, int number) {
    // A bare word ends at whitespace, '=', '#' or '"', so "w4=5" gives the three tokens "w4", "=",
    // "5".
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
            tokens.push_back({ReadQuoted(line, i, number), true});
        } else {
            const size_t start = i;
            while (i < line.size() && !IsSpace(line[i]) && line[i] != '=' && line[i] != '#' && line[i] != '"') ++i;
            tokens.push_back({std::string(line.substr(start, i - start))});
        }
    }
    return tokens;
}

// Only the first character is checked; ParseNumber decides whether the rest is valid.
bool LooksNumeric(const Token& t) {
    if (t.quoted || t.text.empty()) return false;
    const char c = t.text[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

// Decimal within int32, or hex up to 0xFFFFFFFF taken as a bit pattern.
int32_t ParseNumber(const Token& t, int line, std::string_view what) {
    // The sign is stripped before from_chars because the unsigned parse accepts no sign.
    std::string_view s = t.text;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    // "0x" alone is not taken as hex; it then parses as "0" with "x" left over and fails as a bad
    // number.
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    if (hex) s.remove_prefix(2);
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, hex ? 16 : 10);
    // A partly consumed token such as "12ab" fails, as does a bare sign, which leaves nothing to
    // parse.
    if (t.quoted || s.empty() || end != s.data() + s.size() || ec == std::errc::invalid_argument) {
        Fail(line, "bad number '" + t.text + "' for " + std::string(what));
    }
    // Negatives may reach 2^31 so that -2147483648 fits; hex may use all 32 bits, e.g. 0xFFFFFFFF
    // reads as -1.
    const uint64_t limit = negative ? 0x80000000u : hex ? 0xFFFFFFFFu : 0x7FFFFFFFu;
    if (ec == std::errc::result_out_of_range || magnitude > limit) {
        Fail(line, "number " + t.text + " for " + std::string(what) + " is out of range");
    }
    // Negation in unsigned arithmetic gives the two's-complement pattern: -0x80000000 becomes
    // 0x80000000, the int32 minimum.
    const uint32_t bits = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    return static_cast<int32_t>(bits);
}

// ---------------------------------------------------------------- parsed text

struct ImageSource {
    // kNone until an image or image-data item is read; building an image record fails while it
    // stays kNone.
    enum Kind { kNone, kFile, kData } kind = kNone;
    // Defaults to raw for an image file; image-data must state raw or compressed.
    bool compressed = false;
    std::string path;
    std::vector<uint8_t> data;
    // Line of the image item, used for errors found later when the image is built.
    int line = 0;
};

// One effect as parsed, kept until building so that size and storage checks can name the lines
// involved.
struct RecordText {
    int line = 0;
    // Points into the engine's effect table; set by StartRecord before any item is read.
    const EffectKind* kind = nullptr;
    Record words;                // the record as the engine holds it after loading
    std::vector<int> wordLine;   // line that set each word, 0 for defaults
    // Empty means no flag was given, which stores 0 when the version keeps flag bytes.
    std::optional<int32_t> tileable;
    int tileableLine = 0;
    // Stored byte count from size=; empty means the kind's full size.
    std::optional<int32_t> size;
    int sizeLine = 0;
    // Explicit value for word 0 of an image record, overriding the computed total of words plus
    // image bytes.
    std::optional<int32_t> sizeField;
    ImageSource image;
};

// All the text says about a script, filled by the Parser and consumed by BuildScript.
struct ScriptText {
    Header header{};
    std::array<int, kHeaderWords> fieldLine{};  // line that set each header word
    std::string comment;
    // Bytes of the header stored; defaults to all 100 of it.
    int32_t headerSize = 100;
    std::vector<RecordText> records;
    // Present, possibly empty, once trailing-data has been seen; it also bars further effects and
    // continuation lines.
    std::optional<std::vector<uint8_t>> trailing;
};

// ---------------------------------------------------------------- parsing

std::string Suggestion(std::string_view name) {
    std::vector<std::string> names;
    for (int32_t id = 1; id <= kEffectCount; ++id) names.emplace_back(FindEffectKind(id)->name);
    return DidYouMean(name, names);
}

// A token that looks numeric is an id; anything else is looked up as a name.
const EffectKind& EffectNamed(const Token& t, int line) {
    if (LooksNumeric(t)) {
        const EffectKind* k = FindEffectKind(ParseNumber(t, line, "effect id"));
        if (!k) Fail(line, "unknown effect id " + t.text + " (ids are 1 .. 59)");
        return *k;
    }
    const EffectKind* k = FindEffectKindByName(t.text);
    if (!k) Fail(line, "unknown effect '" + t.text + "'" + Suggestion(t.text));
    return *k;
}

// Index of the kind's last word from its size in bytes: 24 bytes gives word 5.
int LastWord(const EffectKind& k) { return k.size / 4 - 1; }

std::string WordName(int k) {
    std::string name = "w";
    name += std::to_string(k);
    return name;
}

// Feeds lines one at a time into a ScriptText, remembering an open base64 block between lines.
class Parser {
public:
    explicit Parser(ScriptText& s) : s_(s) {}

    // Lines are read in order and a block routes every following line to ContinueBlock, so the
    // call order matters.
    void ParseLine(int number, std::string_view line) {
        if (block_) return ContinueBlock(number, line);
        std::vector<Token> tokens = Tokenize(line, number);
        if (tokens.empty()) return;
        const Token& first = tokens[0];
        if (first.quoted) Fail(number, "a line cannot start with a string");
        if (first.text == "effect") return StartRecord(tokens, number);
        if (first.text == "trailing-data") return StartTrailingData(tokens, number);
        if (IsHeaderKeyword(first.text)) return ParseHeaderLine(tokens, number);
        // A line that starts with no keyword continues the most recent effect, so its items may
        // span several lines.
        if (s_.records.empty() || s_.trailing) Fail(number, "unknown keyword '" + first.text + "'");
        ParseRecordItems(tokens, 0, number);
    }

    // Must be called after the last line so that an unclosed block is reported.
    void Finish() {
        if (block_) Fail(blockLine_, "data block is not closed with 'end'");
    }

private:
    static bool IsHeaderKeyword(std::string_view w) {
        if (w == "header-size" || w == "comment") return true;
        return std::any_of(std::begin(kHeaderFields), std::end(kHeaderFields),
                           [&](const HeaderField& f) { return f.keyword == w; });
    }

    // The value of "keyword [=] VALUE" and nothing after it.
    static const Token& SoleValue(const std::vector<Token>& tokens, int number) {
        // The '=' between keyword and value is optional: "width 640" and "width = 640" read alike.
        const size_t at = tokens.size() > 1 && tokens[1].text == "=" && !tokens[1].quoted ? 2 : 1;
        if (tokens.size() <= at) Fail(number, "'" + tokens[0].text + "' needs a value");
        if (tokens.size() > at + 1) Fail(number, "unexpected '" + tokens[at + 1].text + "' after the value");
        return tokens[at];
    }

    // Header lines must all come before the first effect, and each field may be given once;
    // fieldLine stays 0 until then.
    void ClaimHeaderWord(int word, const std::string& keyword, int number) {
        if (!s_.records.empty()) Fail(number, "header field '" + keyword + "' after the first effect");
        if (s_.fieldLine[word]) {
            Fail(number, "'" + keyword + "' given twice (first on line " + std::to_string(s_.fieldLine[word]) + ")");
        }
        s_.fieldLine[word] = number;
    }

    // Callers reach this only after IsHeaderKeyword matched, so one of the branches below always
    // applies.
    void ParseHeaderLine(const std::vector<Token>& tokens, int number) {
        const std::string& keyword = tokens[0].text;
        const Token& value = SoleValue(tokens, number);
        if (keyword == "comment") {
            ClaimHeaderWord(kComment, keyword, number);
            if (!value.quoted) Fail(number, "the comment must be a quoted string");
            // The comment must fit its 64 header bytes; shorter text is padded with zeros when the
            // header is built.
            if (value.text.size() > kCommentBytes) Fail(number, "the comment is longer than 64 bytes");
            s_.comment = value.text;
            return;
        }
        if (keyword == "header-size") {
            ClaimHeaderWord(kHeaderSize, keyword, number);
            s_.headerSize = ParseNumber(value, number, keyword);
            if (s_.headerSize < 8 || s_.headerSize > kHeaderBytes) {
                Fail(number, "header-size must lie in 8 .. 100 (scripts use 92, 96 or 100)");
            }
            return;
        }
        // The matching field's value goes straight into its header word, for AppendHeader to
        // validate.
        for (const HeaderField& f : kHeaderFields) {
            if (f.keyword != keyword) continue;
            ClaimHeaderWord(f.word, keyword, number);
            s_.header[f.word] = ParseNumber(value, number, keyword);
        }
    }

    // A new record starts from the kind's defaults, with every wordLine 0, so unset words keep
    // those defaults.
    void StartRecord(const std::vector<Token>& tokens, int number) {
        if (s_.trailing) Fail(number, "effect after trailing-data");
        if (tokens.size() < 2) Fail(number, "'effect' needs an effect name or id");
        RecordText r;
        r.line = number;
        r.kind = &EffectNamed(tokens[1], number);
        r.words = DefaultRecord(*r.kind);
        r.wordLine.assign(r.words.size(), 0);
        s_.records.push_back(std::move(r));
        ParseRecordItems(tokens, 2, number);
    }

    // The block's bytes are copied unchanged after the last record when the script is built.
    void StartTrailingData(const std::vector<Token>& tokens, int number) {
        if (s_.trailing) Fail(number, "trailing-data given twice");
        if (tokens.size() > 1) Fail(number, "unexpected '" + tokens[1].text + "' after trailing-data");
        s_.trailing.emplace();
        OpenBlock(&*s_.trailing, number);
    }

    // Record items: tileable[=N] disabled[=N] size=N size-field=N wK = V ...
    // image "FILE" [raw|compressed], image-data raw|compressed (last on its line).
    void ParseRecordItems(const std::vector<Token>& t, size_t i, int number) {
        // Items always apply to the last record, which is the one a continuation line extends.
        RecordText& r = s_.records.back();
        const std::string name(r.kind->name);
        // Both lambdas capture `i` by reference, so reading a value also advances the caller's
        // loop past "= N".
        auto optionalValue = [&](std::string_view what) -> std::optional<int32_t> {
            if (i < t.size() && t[i].text == "=" && !t[i].quoted) {
                if (++i == t.size()) Fail(number, std::string(what) + "= needs a value");
                return ParseNumber(t[i++], number, what);
            }
            return std::nullopt;
        };
        // For items that cannot stand alone, such as size and size-field.
        auto requiredValue = [&](std::string_view what) {
            std::optional<int32_t> v = optionalValue(what);
            if (!v) Fail(number, std::string(what) + " needs '= VALUE'");
            return *v;
        };
        while (i < t.size()) {
            const Token& item = t[i++];
            const std::string& w = item.text;
            if (item.quoted) {
                Fail(number, "unexpected string \"" + w + "\"");
            } else if (w == "tileable") {
                if (r.tileable) Fail(number, "tileable given twice for this effect");
                // A bare "tileable" means 1, and "tileable=3" stores 3; the flag is one byte,
                // hence 0 .. 255.
                r.tileable = optionalValue("tileable").value_or(1);
                r.tileableLine = number;
                if (*r.tileable < 0 || *r.tileable > 255) Fail(number, "tileable must lie in 0 .. 255");
            } else if (w == "disabled") {
                // Word 2 holds the disabled value; its wordLine entry doubles as the duplicate
                // check.
                if (r.wordLine[2]) Fail(number, "disabled given twice for this effect");
                r.words[2] = optionalValue("disabled").value_or(1);
                r.wordLine[2] = number;
            } else if (w == "size") {
                if (r.size) Fail(number, "size given twice for this effect");
                r.size = requiredValue("size");
                r.sizeLine = number;
            } else if (w == "size-field") {
                // size-field is refused for other kinds because only image records compute word 0
                // from their image.
                if (!IsImageRecord(r.kind->id)) Fail(number, "size-field belongs to image records only");
                if (r.sizeField) Fail(number, "size-field given twice for this effect");
                r.sizeField = requiredValue("size-field");
            } else if (w == "image" || w == "image-data") {
                // Takes `i` by reference and may consume the file name and storage word that
                // follow.
                ParseImage(t, i, number, w == "image-data");
            } else if (w.size() > 1 && w[0] == 'w' && std::isdigit(static_cast<unsigned char>(w[1]))) {
                ParseWords(t, i, number, w);
            } else {
                Fail(number, "unknown item '" + w + "' in effect " + name);
            }
        }
    }

    // "image" reads a pixel file at build time, while "image-data" opens a base64 block that ends
    // the line.
    void ParseImage(const std::vector<Token>& t, size_t& i, int number, bool inline_) {
        RecordText& r = s_.records.back();
        if (!IsImageRecord(r.kind->id)) Fail(number, std::string(r.kind->name) + " carries no image");
        if (r.image.kind != ImageSource::kNone) Fail(number, "image given twice for this effect");
        r.image.line = number;
        if (!inline_) {
            if (i == t.size() || !t[i].quoted) Fail(number, "image needs a quoted file name");
            r.image.kind = ImageSource::kFile;
            r.image.path = t[i++].text;
        }
        // For a file, raw or compressed is optional and picks how the pixels are stored,
        // defaulting to raw.
        const bool storageGiven = i < t.size() && (t[i].text == "raw" || t[i].text == "compressed");
        if (inline_ && !storageGiven) Fail(number, "image-data needs 'raw' or 'compressed'");
        if (storageGiven) r.image.compressed = t[i++].text == "compressed";
        if (inline_) {
            // Anything after the storage word would be lost once the next lines go to the block,
            // so it is refused.
            if (i != t.size()) Fail(number, "image-data must end its line; the base64 lines follow");
            r.image.kind = ImageSource::kData;
            OpenBlock(&r.image.data, number);
        }
    }

    // "w4 = 1 2 3" sets w4, w5 and w6 in turn, continuing while the next token looks numeric.
    void ParseWords(const std::vector<Token>& t, size_t& i, int number, const std::string& w) {
        RecordText& r = s_.records.back();
        const std::string name(r.kind->name);
        const bool image = IsImageRecord(r.kind->id);
        // Image records keep w3 and w13 for lengths the builder fills in, so only w4 .. w12 are
        // settable; other kinds allow w3 up to their last word.
        const int first = image ? 4 : 3;
        const int last = image ? kCompressedLengthWord - 1 : LastWord(*r.kind);
        int k = 0;
        // The digits after 'w' must form the whole rest of the token, so "w4x" is reported as an
        // unknown item.
        auto [end, ec] = std::from_chars(w.data() + 1, w.data() + w.size(), k);
        if (ec != std::errc() || end != w.data() + w.size()) Fail(number, "unknown item '" + w + "' in effect " + name);
        if (i == t.size() || t[i].text != "=" || t[i].quoted) Fail(number, w + " needs '= VALUE'");
        if (++i == t.size() || !LooksNumeric(t[i])) Fail(number, w + " = needs a value");
        for (; i < t.size() && LooksNumeric(t[i]); ++i, ++k) {
            const std::string wk = WordName(static_cast<int>(k));
            // These two checks come before the range check so that w3 and w13 get their own
            // messages.
            if (image && k == 3) Fail(number, "w3 of " + name + " is its stored length; set size= instead");
            if (image && k == kCompressedLengthWord) {
                Fail(number, "w13 of " + name + " is the compressed length; it comes from the image");
            }
            if (k < first || k > last) {
                Fail(number, wk + " is not a word of " + name + " (words " + std::to_string(first) + " .. " +
                                 std::to_string(last) + ")");
            }
            // A word set twice is refused, even within one line, naming the first line that set
            // it.
            if (r.wordLine[k]) Fail(number, wk + " set twice (first on line " + std::to_string(r.wordLine[k]) + ")");
            r.words[k] = ParseNumber(t[i], number, wk);
            r.wordLine[k] = number;
        }
    }

    // Points the block at the vector its decoded bytes will replace, and restarts the collected
    // text.
    void OpenBlock(std::vector<uint8_t>* target, int number) {
        block_ = target;
        blockLine_ = number;
        blockText_.clear();
    }

    // Inside a block only base64 characters count; whitespace is dropped and '#' still starts a
    // comment.
    void ContinueBlock(int number, std::string_view line) {
        std::string text;
        for (char c : line.substr(0, line.find('#'))) {
            if (IsSpace(c)) continue;
            if (c != '=' && Base64Value(c) < 0) Fail(number, std::string("bad base64 character '") + c + "'");
            text += c;
        }
        // "end" is tested after filtering, so it may be indented or followed by a comment.
        if (text == "end") {
            // The whole block decodes at once, so line breaks may fall anywhere; a failure names
            // the block's opening line.
            if (!DecodeBase64(blockText_, *block_)) Fail(blockLine_, "base64 data is cut short or badly padded");
            block_ = nullptr;
            return;
        }
        blockText_ += text;
    }

    ScriptText& s_;
    // Non-null while a base64 block is open.
    std::vector<uint8_t>* block_ = nullptr;
    int blockLine_ = 0;
    std::string blockText_;
};

// Version starts at the default, so only an explicit version line changes it.
ScriptText ParseScriptText(std::string_view text) {
    ScriptText s;
    s.header[kVersion] = kDefaultVersion;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte order mark
    Parser parser(s);
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        parser.ParseLine(++number, text.substr(0, end));
        // A last line without '\n' is still parsed, and a trailing newline adds no empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    // Finish runs only if every line parsed, since any error throws out of the loop.
    parser.Finish();
    return s;
}

// ---------------------------------------------------------------- building

void Append(std::vector<uint8_t>& out, const void* bytes, size_t n) {
    // Copies raw bytes in memory order, so multi-byte words land in the host's byte order.
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + n);
}

// Bytes of word k inside the first `stored` bytes of a record: 0 .. 4.
int StoredBytesOfWord(int k, int32_t stored) { return std::clamp(stored - 4 * k, 0, 4); }

// A word set in the text must load back as written: fully stored, or partly
// stored with the default supplying the rest.
void CheckWordsStored(const RecordText& r, int32_t stored) {
    // Checks only words 3 and above that a line set; words 0 .. 2 and unset words are never
    // rejected here.
    const EffectKind& kind = *r.kind;
    for (size_t k = 3; k < r.wordLine.size(); ++k) {
        if (!r.wordLine[k]) continue;
        const int n = StoredBytesOfWord(static_cast<int>(k), stored);
        const std::string wk = WordName(static_cast<int>(k));
        // defaults holds words from 3 on, hence the offset.
        const int32_t def = kind.defaults[k - 3];
        if (n == 0) {
            Fail(r.wordLine[k], wk + " lies beyond the " + std::to_string(stored) + " bytes stored for this effect");
        }
        // Mask of the bytes left unstored: with n=2 it is 0xFFFF0000, so the value's upper half
        // must equal the default's.
        const uint32_t unstored = n == 4 ? 0 : ~0u << (8 * n);
        // XOR keeps the bits where value and default differ; any of them inside the mask means the
        // loaded word would differ from the text.
        if ((static_cast<uint32_t>(r.words[k]) ^ static_cast<uint32_t>(def)) & unstored) {
            Fail(r.wordLine[k], wk + " is only partly stored (size=" + std::to_string(stored) +
                                    "); its upper bytes must stay those of the default " + Hex(def));
        }
    }
}

// Without size= the record is stored whole.
int32_t StoredSize(const RecordText& r, int32_t minimum, int32_t maximum) {
    const int32_t stored = r.size.value_or(maximum);
    if (stored < minimum || stored > maximum) {
        Fail(r.sizeLine, "size=" + std::to_string(stored) + ": " + std::string(r.kind->name) + " stores " +
                             std::to_string(minimum) + " .. " + std::to_string(maximum) + " bytes");
    }
    return stored;
}

// Word 0 is overwritten with the stored length, e.g. size=20 stores 20 bytes beginning with 20.
void AppendOrdinaryRecord(const RecordText& r, std::vector<uint8_t>& out) {
    const int32_t stored = StoredSize(r, 16, r.kind->size);
    CheckWordsStored(r, stored);
    Record words = r.words;
    words[0] = stored;
    Append(out, words.data(), stored);
}

std::vector<uint8_t> CompressNrv2e(std::span<const uint8_t> data, int line) {
    ucl_init();
    // Headroom beyond the input's size for data that does not shrink when packed.
    std::vector<uint8_t> packed(data.size() + data.size() / 8 + 256);
    ucl_uint packedBytes = static_cast<ucl_uint>(packed.size());
    // The trailing 10 is the compression level passed to UCL.
    const int rc = ucl_nrv2e_99_compress(data.data(), static_cast<ucl_uint>(data.size()), packed.data(),
                                         &packedBytes, nullptr, 10, nullptr, nullptr);
    if (rc != UCL_E_OK) Fail(line, "NRV2E compression failed (UCL error " + std::to_string(rc) + ")");
    packed.resize(packedBytes);
    return packed;
}

// Exactly what the engine's loader accepts: the stream yields the whole image.
// A stream that breaks down or ends within its first megabyte is refused
// before the whole image is allocated, as the loader does.
bool DecompressesTo(std::span<const uint8_t> packed, size_t imageBytes) {
    // UCL must be initialised before its routines are used, and this may be called without
    // CompressNrv2e.
    ucl_init();
    constexpr size_t kProbeBytes = 1 << 20;
    // For images over 1 MiB the stream must still be producing output when the 1 MiB probe buffer
    // fills, reported as an output overrun.
    if (imageBytes > kProbeBytes) {
        std::vector<uint8_t> probe(kProbeBytes);
        ucl_uint probed = static_cast<ucl_uint>(kProbeBytes);
        if (ucl_nrv2e_decompress_safe_8(packed.data(), static_cast<ucl_uint>(packed.size()), probe.data(), &probed,
                                        nullptr) != UCL_E_OUTPUT_OVERRUN) {
            return false;
        }
    }
    // Only after the probe passes is the full-size buffer allocated for the real decode.
    std::vector<uint8_t> image(imageBytes);
    ucl_uint unpacked = static_cast<ucl_uint>(imageBytes);
    const int rc = ucl_nrv2e_decompress_safe_8(packed.data(), static_cast<ucl_uint>(packed.size()), image.data(),
                                               &unpacked, nullptr);
    // Leftover input is tolerated, but the output must fill the image exactly: a stream giving 16
    // bytes fails for a 4 x 2 image needing 32.
    return (rc == UCL_E_OK || rc == UCL_E_INPUT_NOT_CONSUMED) && unpacked == imageBytes;
}

// Formats "640 x 480" for messages.
std::string SizeText(int32_t width, int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The image bytes as stored after the record's words: raw or compressed.
std::vector<uint8_t> StoredImage(const RecordText& r, const std::string& baseDir, int32_t width, int32_t height) {
    const ImageSource& src = r.image;
    // Four bytes per pixel, computed in size_t: a 640 x 480 script needs 1228800 bytes.
    const size_t imageBytes = static_cast<size_t>(width) * height * 4;
    if (src.kind == ImageSource::kNone) {
        Fail(r.line, std::string(r.kind->name) + " needs an image: image \"FILE\" or image-data");
    }
    if (src.kind == ImageSource::kFile) {
        namespace fs = std::filesystem;
        // Relative image paths are taken from baseDir, the text file's directory, not the working
        // directory.
        const fs::path path = fs::path(src.path).is_absolute() ? fs::path(src.path) : fs::path(baseDir) / src.path;
        Image image;
        std::string why;
        if (!ReadImageFile(path.string(), image, why)) Fail(src.line, why);
        if (image.width != width || image.height != height) {
            Fail(src.line, "image '" + src.path + "' is " + SizeText(image.width, image.height) +
                               " but the script is " + SizeText(width, height));
        }
        // A file's pixels are compressed here when the item said compressed; otherwise they are
        // stored as read.
        return src.compressed ? CompressNrv2e(image.pixels, src.line) : std::move(image.pixels);
    }
    // Inline raw data is stored as given and must be exactly the image's size.
    if (!src.compressed && src.data.size() != imageBytes) {
        Fail(src.line, "raw image data holds " + std::to_string(src.data.size()) + " bytes; a " +
                           SizeText(width, height) + " script needs " + std::to_string(imageBytes));
    }
    // Inline compressed data is kept as given, but only after it is shown to decode to exactly one
    // image.
    if (src.compressed && (src.data.empty() || !DecompressesTo(src.data, imageBytes))) {
        Fail(src.line, "compressed image data does not decode to a " + SizeText(width, height) + " image");
    }
    return src.data;
}

// Lays out the words and then the image bytes; words 0, 3 and 13 are computed here and override
// anything defaulted.
void AppendImageRecord(const RecordText& r, const std::string& baseDir, int32_t width, int32_t height,
                       std::vector<uint8_t>& out) {
    // Image records may store 16 up to 56 bytes of words, with the full 56 as the default.
    const int32_t stored = StoredSize(r, 16, kImageRecordBytes);
    CheckWordsStored(r, stored);
    const std::vector<uint8_t> image = StoredImage(r, baseDir, width, height);
    Record words = r.words;
    // A raw image records 0 as its packed length.
    const uint32_t packedBytes = r.image.compressed ? static_cast<uint32_t>(image.size()) : 0;
    const int n = StoredBytesOfWord(kCompressedLengthWord, stored);
    // With size=54 only the low two bytes of w13 are stored, so a packed length of 65536 or more
    // cannot be held and is refused.
    if (n < 4 && packedBytes >> (8 * n) != 0) {
        Fail(r.image.line, "a compressed image needs w13 stored to hold its length; use the full size=56");
    }
    // Word 3 counts the stored word bytes beyond the first 16: 56 stored gives 40.
    words[3] = stored - 16;
    words[kCompressedLengthWord] = static_cast<int32_t>(packedBytes);
    // Word 0 defaults to words plus image: 56 bytes of words with a raw 2 x 2 image gives 72.
    words[0] = r.sizeField.value_or(static_cast<int32_t>(static_cast<uint32_t>(stored + image.size())));
    Append(out, words.data(), stored);
    Append(out, image.data(), image.size());
}

// Names a header word for a misfit error; only the record count has no keyword, and it falls to
// the end.
std::string FieldName(int word) {
    if (word >= kComment && word < kBufferCount) return "comment";
    for (const HeaderField& f : kHeaderFields) {
        if (f.word == word) return std::string(f.keyword);
    }
    return "record count";
}

// Header fields must fit the header size; bytes beyond it are not stored.
void CheckHeaderFits(const ScriptText& s, const std::array<uint8_t, kHeaderBytes>& bytes) {
    // Any nonzero byte beyond header-size would be dropped; e.g. with header-size 92, nonzero
    // buffers in bytes 92 .. 95 fail.
    for (int at = s.headerSize; at < kHeaderBytes; ++at) {
        if (!bytes[at]) continue;
        // Bytes inside the comment area are charged to the comment; others to the word they belong
        // to.
        const int word = at >= kCommentOffset && at < kCommentOffset + kCommentBytes ? kComment : at / 4;
        // The error names the line that set the field, else the header-size line, else 0 for the
        // whole text.
        const int line = s.fieldLine[word] ? s.fieldLine[word] : s.fieldLine[kHeaderSize];
        Fail(line, FieldName(word) + " does not fit in a " + std::to_string(s.headerSize) +
                       "-byte header; raise header-size");
    }
}

// Computed words (size, magic, record count) override anything the text held, and validation
// happens before any byte is written.
void AppendHeader(const ScriptText& s, std::vector<uint8_t>& out) {
    Header h = s.header;
    h[kHeaderSize] = s.headerSize;
    h[kMagicWord] = kMagic;
    h[kRecordCount] = static_cast<int32_t>(s.records.size());
    // Width and height have no defaults; a missing one is a whole-text error.
    if (!s.fieldLine[kWidth] || !s.fieldLine[kHeight]) Fail(0, "width and height must be given");
    if (!IsUsableImageSize(h[kWidth], h[kHeight])) {
        Fail(s.fieldLine[kWidth], SizeText(h[kWidth], h[kHeight]) + " is not a usable image size");
    }
    if (h[kBufferCount] < 0 || h[kBufferCount] > kMaxLayers) {
        Fail(s.fieldLine[kBufferCount], "buffers must lie in 0 .. 256 (0 means 1)");
    }
    if (s.records.size() > static_cast<size_t>(kMaxRecords)) {
        Fail(s.records[kMaxRecords].line, "a script holds at most 16384 effects");
    }
    // The full header is assembled first so that CheckHeaderFits can see fields lying past
    // header-size.
    std::array<uint8_t, kHeaderBytes> bytes{};
    std::memcpy(bytes.data(), h.data(), kHeaderBytes);
    // The comment is copied without a terminator; the rest of its 64 bytes stay zero.
    std::memcpy(bytes.data() + kCommentOffset, s.comment.data(), s.comment.size());
    CheckHeaderFits(s, bytes);
    // Only header-size bytes reach the output; the loader reads the rest of its header as zero.
    Append(out, bytes.data(), s.headerSize);
}

// One byte per record in record order, placed between the header and the first record, and only
// from version 300 on.
void AppendFlagBytes(const ScriptText& s, std::vector<uint8_t>& out) {
    const bool stored = s.header[kVersion] >= kFirstVersionWithFlagBytes;
    for (const RecordText& r : s.records) {
        if (!stored && r.tileable) {
            Fail(r.tileableLine, "version " + std::to_string(s.header[kVersion]) +
                                     " stores no tileable flags; default-flag applies to every effect");
        }
        // Records with no tileable item store 0.
        if (stored) out.push_back(static_cast<uint8_t>(r.tileable.value_or(0)));
    }
}

// The engine is the judge of what a valid script is.
bool EngineLoads(std::span<const uint8_t> vys, Engine& e, size_t& end) {
    // Loading starts at offset 0 of the bytes.
    ScriptBytes in{vys.data(), vys.size(), 0};
    const bool ok = LoadScript(e, in);
    // Where the loader stopped, which the dumper uses to find bytes past the last record.
    end = in.pos;
    return ok;
}

// Order matters: header, then flag bytes, then each record, then any trailing bytes, matching what
// the loader reads in sequence.
std::vector<uint8_t> BuildScript(const ScriptText& s, const std::string& baseDir) {
    std::vector<uint8_t> out;
    AppendHeader(s, out);
    AppendFlagBytes(s, out);
    for (const RecordText& r : s.records) {
        if (IsImageRecord(r.kind->id)) {
            AppendImageRecord(r, baseDir, s.header[kWidth], s.header[kHeight], out);
        } else {
            AppendOrdinaryRecord(r, out);
        }
    }
    if (s.trailing) out.insert(out.end(), s.trailing->begin(), s.trailing->end());
    auto e = std::make_unique<Engine>();
    size_t end = 0;
    // Any rule the text checks missed is caught here, as a whole-text error.
    if (!EngineLoads(out, *e, end)) Fail(0, "the engine would not load the compiled script");
    return out;
}

// ---------------------------------------------------------------- printing

std::string QuoteBytes(std::span<const uint8_t> bytes) {
    // Printable ASCII stays as is and everything else becomes \xHH, which ReadQuoted reads back as
    // the same byte.
    std::string s = "\"";
    for (uint8_t c : bytes) {
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            s += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            s += esc;
        }
    }
    return s + "\"";
}

// Breaks the base64 into 76-character lines, each with the given indent.
void PrintBase64Block(std::string& out, std::span<const uint8_t> bytes, const char* indent) {
    const std::string b64 = EncodeBase64(bytes);
    for (size_t i = 0; i < b64.size(); i += kBase64LineLength) {
        out += indent;
        // append clamps the count, so the last line may be shorter.
        out.append(b64, i, kBase64LineLength);
        out += '\n';
    }
}

// Prints header-size first, then only fields whose word lies inside it, so the text recompiles to
// the same header.
void PrintHeader(const Header& h, std::string& out) {
    const int32_t size = h[kHeaderSize];
    out += "header-size " + std::to_string(size) + "\n";
    for (const HeaderField& f : kHeaderFields) {
        // A field at or past header-size was not stored and reads as zero, so it is left out; e.g.
        // size 92 omits buffers and random-mode.
        if (f.word * 4 >= size) continue;
        out += std::string(f.keyword) + " " + std::to_string(h[f.word]) + "\n";
        // The comment is printed right after default-flag, since its word range starts at the next
        // word.
        if (f.word == kDefaultFlag && size > kCommentOffset) {
            const auto* comment = reinterpret_cast<const uint8_t*>(&h[kComment]);
            // Trailing zero bytes are padding and are trimmed; the comment may still contain zero
            // bytes before its last nonzero one.
            size_t n = kCommentBytes;
            while (n > 0 && comment[n - 1] == 0) --n;
            out += "comment " + QuoteBytes({comment, n}) + "\n";
        }
    }
}

// Prints one "wK = a b c" line for words first .. last; an empty range prints nothing.
void PrintWords(const Record& loaded, int first, int last, std::string& out) {
    if (last < first) return;
    out += "  ";
    out += WordName(first);
    out += " =";
    for (int k = first; k <= last; ++k) {
        out += ' ';
        out += std::to_string(loaded[k]);
    }
    out += '\n';
}

// Omits defaults: flag 0 and disabled 0 print nothing, 1 prints the bare word and other values
// print "=N".
void PrintOptions(int32_t flag, bool flagStored, int32_t disabled, std::string& out) {
    if (flagStored && flag == 1) out += " tileable";
    if (flagStored && flag > 1) out += " tileable=" + std::to_string(flag);
    if (disabled == 1) out += " disabled";
    if (disabled != 0 && disabled != 1) out += " disabled=" + std::to_string(disabled);
}

// Walks the stored records of a script the engine has loaded, printing each
// with the words as the engine holds them.
class Printer {
public:
    // Holds the raw script bytes for stored lengths and image data, and the engine for the loaded
    // words and flags.
    Printer(std::span<const uint8_t> vys, const Engine& e) : vys_(vys), e_(e) {}

    // `end` is where the engine stopped loading; bytes after it are printed as trailing-data.
    std::string Print(size_t end) {
        std::string out = "# VYX script text\n";
        PrintHeader(e_.header, out);
        const bool flagsStored = e_.header[kVersion] >= kFirstVersionWithFlagBytes;
        // The first record follows the stored header and, from version 300, one flag byte per
        // record.
        size_t pos = static_cast<size_t>(e_.header[kHeaderSize]) + (flagsStored ? e_.records.size() : 0);
        for (size_t i = 0; i < e_.records.size(); ++i) {
            out += '\n';
            pos = PrintRecord(i, pos, flagsStored, out);
        }
        // The trailing block lets recompiling reproduce those bytes unchanged.
        if (end < vys_.size()) {
            out += "\n# bytes after the last effect, kept as they were\ntrailing-data\n";
            PrintBase64Block(out, vys_.subspan(end), "  ");
            out += "end\n";
        }
        return out;
    }

private:
    // Reads word k of the record at `pos` straight from the script bytes, independent of what the
    // engine holds.
    int32_t StoredWord(size_t pos, int k) const {
        int32_t v;
        std::memcpy(&v, vys_.data() + pos + 4 * k, 4);
        return v;
    }

    // Returns the offset of the next record, derived from the stored length.
    size_t PrintRecord(size_t i, size_t pos, bool flagsStored, std::string& out) const {
        const Record& loaded = e_.records[i];
        // The engine has already loaded this record, so its id is assumed to be a known kind.
        const EffectKind& kind = *FindEffectKind(loaded[1]);
        out += "effect " + std::string(kind.name);
        PrintOptions(e_.flags[i], flagsStored, loaded[2], out);
        if (IsImageRecord(kind.id)) return PrintImageRecord(loaded, pos, out);
        // Word 0 of an ordinary record is its stored byte count; size= is printed only when it
        // differs from the full size.
        const int32_t stored = StoredWord(pos, 0);
        if (stored != kind.size) out += " size=" + std::to_string(stored);
        out += '\n';
        // Words are printed up to the last one the stored bytes touch: 18 stored bytes give
        // (21)/4-1 = 4, so w3 and w4.
        PrintWords(loaded, 3, (stored + 3) / 4 - 1, out);
        out += WordNamesComment(kind.id, 3, (stored + 3) / 4 - 1, "  ");
        return pos + stored;
    }

    size_t PrintImageRecord(const Record& loaded, size_t pos, std::string& out) const {
        // The stored word bytes are 16 plus word 3, mirroring AppendImageRecord.
        const int32_t stored = 16 + StoredWord(pos, 3);
        const uint32_t packedBytes = static_cast<uint32_t>(loaded[kCompressedLengthWord]);
        // A raw image's length is taken from the loaded record: its words past the 14 fixed ones,
        // times 4.
        const size_t imageBytes = packedBytes ? packedBytes : (loaded.size() - kImageRecordBytes / 4) * 4;
        const size_t imageAt = pos + stored;
        if (stored != kImageRecordBytes) out += " size=" + std::to_string(stored);
        const int32_t sizeField = StoredWord(pos, 0);
        // size-field is printed only when word 0 differs from the total AppendImageRecord would
        // compute.
        if (sizeField != static_cast<int32_t>(static_cast<uint32_t>(stored + imageBytes))) {
            out += " size-field=" + std::to_string(sizeField);
        }
        out += '\n';
        // w13 is never printed because the compiler derives it from the image.
        const int lastWord = std::min((stored + 3) / 4 - 1, kCompressedLengthWord - 1);
        PrintWords(loaded, 4, lastWord, out);
        out += WordNamesComment(loaded[1], 4, lastWord, "  ");
        // The image is always printed inline, even if it came from a file when compiled.
        out += packedBytes ? "  image-data compressed\n" : "  image-data raw\n";
        PrintBase64Block(out, vys_.subspan(imageAt, imageBytes), "    ");
        out += "  end\n";
        return imageAt + imageBytes;
    }

    std::span<const uint8_t> vys_;
    const Engine& e_;
};

// Formats "name:12: message", or "name: message" when the error concerns the whole text.
std::string WithLocation(const std::string& name, const TextError& err) {
    return name + ":" + (err.line > 0 ? std::to_string(err.line) + ":" : "") + " " + err.message;
}

}  // namespace

// On success `vys` holds the compiled bytes; on failure it is left untouched and `error` names the
// source and line.
bool CompileScriptText(std::string_view text, const std::string& sourceName, const std::string& baseDir,
                       std::vector<uint8_t>& vys, std::string& error) {
    try {
        // Images named by relative path are read from baseDir during the build.
        vys = BuildScript(ParseScriptText(text), baseDir);
        return true;
    } catch (const TextError& err) {
        error = WithLocation(sourceName, err);
        return false;
    }
}

// On failure `text` is left untouched; `error` carries no file name, which DumpScriptFile adds.
bool DumpScriptText(std::span<const uint8_t> vys, std::string& text, std::string& error) {
    ScriptBytes probe{vys.data(), vys.size(), 0};
    Header header;
    // Header detection comes first so that bytes that are not a script at all get a plainer
    // message than a load failure.
    if (!ReadScriptHeader(probe, header)) return error = "not a VYX script (no \"VYS2\" header)", false;
    auto e = std::make_unique<Engine>();
    size_t end = 0;
    if (!EngineLoads(vys, *e, end)) {
        return error = "the engine does not load this script (bad size, effect id or record, or cut short)", false;
    }
    text = Printer(vys, *e).Print(end);
    return true;
}

// Compiles the text file at textPath and writes the result to outPath; nothing is written if
// compiling fails.
bool CompileScriptFile(const std::string& textPath, const std::string& outPath, std::string& error) {
    std::vector<uint8_t> text;
    if (!ReadWholeFile(textPath.c_str(), text)) return error = textPath + ": cannot read the file", false;
    // Image paths in the text are taken relative to the text file's own directory.
    const std::string baseDir = std::filesystem::path(textPath).parent_path().string();
    std::vector<uint8_t> vys;
    const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
    return CompileScriptText(view, textPath, baseDir, vys, error) && WriteFileAtomically(outPath, vys, error);
}

// Reads a compiled script and turns it into text, prefixing any error with the file's path.
bool DumpScriptFile(const std::string& vysPath, std::string& text, std::string& error) {
    std::vector<uint8_t> vys;
    if (!ReadWholeFile(vysPath.c_str(), vys)) return error = vysPath + ": cannot read the file", false;
    if (DumpScriptText(vys, text, error)) return true;
    error = vysPath + ": " + error;
    return false;
}

}  // namespace vyx::tool
