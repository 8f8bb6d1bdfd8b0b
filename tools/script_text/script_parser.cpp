/*
 * Turns script text into a ScriptText, line by line, before any bytes are written. ParseScriptText
 * splits the text into lines numbered from 1, hands each to one Parser in order, and then calls
 * Finish. A line's first token picks how it is read: effect starts a record, trailing-data opens a
 * data block, header keywords set header fields, and any other line adds items to the last record.
 * Image-data and trailing-data put the parser into block mode, where the following lines are
 * gathered as base64 until a line reading end. Each field keeps the line that set it, which also
 * marks it as given and is quoted in duplicate errors.
 */
#include "script_parser.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "base64.h"
#include "spelling.h"
#include "text_lexer.h"
#include "word_names.h"

namespace vyx::tool::text {
namespace {

// Collects the name of every effect id from 1 to kEffectCount and lets DidYouMean turn the closest
// match into text that is appended to the unknown-effect error.
std::string Suggestion(std::string_view name) {
    std::vector<std::string> names;
    for (int32_t id = 1; id <= kEffectCount; ++id) names.emplace_back(FindEffectKind(id)->name);
    return DidYouMean(name, names);
}

// An effect may be given by number or by name: a numeric token goes through the id lookup, and
// anything else goes through the name lookup, with a suggestion on failure.
const EffectKind& EffectNamed(const Token& t, int line) {
    if (LooksNumeric(t)) {
        const EffectKind* k = FindEffectKind(ParseNumber(t, line, "effect id"));
        if (!k) Fail(line, "unknown effect id " + Abbreviated(t.text) + " (ids are 1 .. 59)");
        return *k;
    }
    const EffectKind* k = FindEffectKindByName(t.text);
    if (!k) Fail(line, "unknown effect '" + Abbreviated(t.text) + "'" + Suggestion(t.text));
    return *k;
}

// Index of a kind's final word: its size in bytes divided by four, less one, so a 48-byte kind
// ends at word 11.
int LastWord(const EffectKind& k) { return k.size / 4 - 1; }

class Parser {
public:
    explicit Parser(ScriptText& s) : s_(s) {}

    void ParseLine(int number, std::string_view line) {
        // An open data block takes the whole raw line before tokenizing, because base64 lines are
        // not keyword lines.
        if (block_) return ContinueBlock(number, line);
        std::vector<Token> tokens = Tokenize(line, number);
        if (tokens.empty()) return;
        const Token& first = tokens[0];
        if (first.quoted) Fail(number, "a line cannot start with a string");
        if (first.text == "effect") return StartRecord(tokens, number);
        if (first.text == "trailing-data") return StartTrailingData(tokens, number);
        if (IsHeaderKeyword(first.text)) return ParseHeaderLine(tokens, number);
        // Any other first word is read as more items of the last record, which is allowed only
        // while a record exists and trailing-data has not begun.
        if (s_.records.empty() || s_.trailing) Fail(number, "unknown keyword '" + Abbreviated(first.text) + "'");
        ParseRecordItems(tokens, 0, number);
    }

    void Finish() {
        // Called after the last line: a block that is still open never saw its end line, so the
        // error points at the line that opened it.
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
        // The '=' is optional: 'width = 640' takes index 2, 'width 640' takes index 1, and a
        // quoted '=' counts as the value itself.
        const size_t at = tokens.size() > 1 && tokens[1].text == "=" && !tokens[1].quoted ? 2 : 1;
        if (tokens.size() <= at) Fail(number, "'" + Abbreviated(tokens[0].text) + "' needs a value");
        if (tokens.size() > at + 1) {
            Fail(number, "unexpected '" + Abbreviated(tokens[at + 1].text) + "' after the value");
        }
        return tokens[at];
    }

    void ClaimHeaderWord(int word, const std::string& keyword, int number) {
        if (!s_.records.empty()) Fail(number, "header field '" + keyword + "' after the first effect");
        // fieldLine holds 0 until a word is set; lines count from 1, so any nonzero entry marks
        // the word as already given.
        if (s_.fieldLine[word]) {
            Fail(number, "'" + keyword + "' given twice (first on line " + std::to_string(s_.fieldLine[word]) + ")");
        }
        s_.fieldLine[word] = number;
    }

    void ParseHeaderLine(const std::vector<Token>& tokens, int number) {
        const std::string& keyword = tokens[0].text;
        const Token& value = SoleValue(tokens, number);
        if (keyword == "comment") {
            // comment and header-size are stored outside the header array but still claim their
            // word, so duplicates are caught the same way.
            ClaimHeaderWord(kHeaderComment, keyword, number);
            if (!value.quoted) Fail(number, "the comment must be a quoted string");
            if (value.text.size() > kCommentBytes) Fail(number, "the comment is longer than 64 bytes");
            s_.comment = value.text;
            return;
        }
        if (keyword == "header-size") {
            ClaimHeaderWord(kHeaderSize, keyword, number);
            s_.headerSize = ParseNumber(value, number, keyword);
            if (s_.headerSize < kMinHeaderBytes || s_.headerSize > kHeaderBytes) {
                Fail(number, "header-size must lie in 8 .. 100 (scripts use 92, 96 or 100)");
            }
            return;
        }
        for (const HeaderField& f : kHeaderFields) {
            if (f.keyword != keyword) continue;
            ClaimHeaderWord(f.word, keyword, number);
            s_.header[f.word] = ParseNumber(value, number, keyword);
        }
    }

    void StartRecord(const std::vector<Token>& tokens, int number) {
        if (s_.trailing) Fail(number, "effect after trailing-data");
        if (tokens.size() < 2) Fail(number, "'effect' needs an effect name or id");
        RecordText r;
        r.line = number;
        r.kind = &EffectNamed(tokens[1], number);
        // A new record starts from the kind's defaults with every word unclaimed; the rest of the
        // effect line is read as items.
        r.words = DefaultRecord(*r.kind);
        r.wordLine.assign(r.words.size(), 0);
        s_.records.push_back(std::move(r));
        ParseRecordItems(tokens, 2, number);
    }

    void StartTrailingData(const std::vector<Token>& tokens, int number) {
        if (s_.trailing) Fail(number, "trailing-data given twice");
        if (tokens.size() > 1) Fail(number, "unexpected '" + Abbreviated(tokens[1].text) + "' after trailing-data");
        // trailing-data must stand alone on its line; the block fills s_.trailing, and once that
        // is set, later effects and record items are rejected.
        s_.trailing.emplace();
        OpenBlock(&*s_.trailing, number);
    }

    // Record items: tileable[=N] disabled[=N] size=N size-field=N wK = V ...
    // image "FILE" [raw|compressed], image-data raw|compressed (last on its line).
    void ParseRecordItems(const std::vector<Token>& t, size_t i, int number) {
        RecordText& r = s_.records.back();
        const std::string name(r.kind->name);
        // Both lambdas capture i by reference, so consuming '= N' advances the item loop; a bare
        // keyword leaves i in place and yields nullopt.
        auto optionalValue = [&](std::string_view what) -> std::optional<int32_t> {
            if (i < t.size() && t[i].text == "=" && !t[i].quoted) {
                if (++i == t.size()) Fail(number, std::string(what) + "= needs a value");
                return ParseNumber(t[i++], number, what);
            }
            return std::nullopt;
        };
        auto requiredValue = [&](std::string_view what) {
            std::optional<int32_t> v = optionalValue(what);
            if (!v) Fail(number, std::string(what) + " needs '= VALUE'");
            return *v;
        };
        while (i < t.size()) {
            const Token& item = t[i++];
            const std::string& w = item.text;
            if (item.quoted) {
                Fail(number, "unexpected string \"" + Abbreviated(w) + "\"");
            } else if (w == "tileable") {
                if (r.tileable) Fail(number, "tileable given twice for this effect");
                // A bare tileable means 1; the range check runs after storing, on whatever value
                // was given.
                r.tileable = optionalValue("tileable").value_or(1);
                r.tileableLine = number;
                if (*r.tileable < 0 || *r.tileable > 255) Fail(number, "tileable must lie in 0 .. 255");
            } else if (w == "disabled") {
                if (r.wordLine[kRecordDisabled]) Fail(number, "disabled given twice for this effect");
                // disabled writes straight into the record word, and its wordLine entry marks it
                // as given.
                r.words[kRecordDisabled] = optionalValue("disabled").value_or(1);
                r.wordLine[kRecordDisabled] = number;
            } else if (w == "size") {
                if (r.size) Fail(number, "size given twice for this effect");
                r.size = requiredValue("size");
                r.sizeLine = number;
            } else if (w == "size-field") {
                if (!CarriesImage(r.kind->id)) Fail(number, "size-field belongs to image records only");
                if (r.sizeField) Fail(number, "size-field given twice for this effect");
                r.sizeField = requiredValue("size-field");
            } else if (w == "image" || w == "image-data") {
                ParseImage(t, i, number, w == "image-data");
            } else if (w.size() > 1 && w[0] == 'w' && std::isdigit(static_cast<unsigned char>(w[1]))) {
                ParseWords(t, i, number, w);
            } else {
                Fail(number, "unknown item '" + Abbreviated(w) + "' in effect " + name);
            }
        }
    }

    // The file form needs a quoted name and may add raw or compressed; the inline form must name
    // its storage and end its line, because the base64 lines that follow are read as a block into
    // image.data.
    void ParseImage(const std::vector<Token>& t, size_t& i, int number, bool inline_) {
        RecordText& r = s_.records.back();
        if (!CarriesImage(r.kind->id)) Fail(number, std::string(r.kind->name) + " carries no image");
        if (r.image.kind != ImageSource::kNone) Fail(number, "image given twice for this effect");
        r.image.line = number;
        if (!inline_) {
            if (i == t.size() || !t[i].quoted) Fail(number, "image needs a quoted file name");
            r.image.kind = ImageSource::kFile;
            r.image.path = t[i++].text;
        }
        const bool storageGiven = i < t.size() && (t[i].text == "raw" || t[i].text == "compressed");
        if (inline_ && !storageGiven) Fail(number, "image-data needs 'raw' or 'compressed'");
        if (storageGiven) r.image.compressed = t[i++].text == "compressed";
        if (inline_) {
            if (i != t.size()) Fail(number, "image-data must end its line; the base64 lines follow");
            r.image.kind = ImageSource::kData;
            OpenBlock(&r.image.data, number);
        }
    }

    void ParseWords(const std::vector<Token>& t, size_t& i, int number, const std::string& w) {
        RecordText& r = s_.records.back();
        const std::string name(r.kind->name);
        const bool image = CarriesImage(r.kind->id);
        // Image records keep their stored-length words out of reach: only the words after
        // kImageParameterBytesWord and before kPackedLengthWord may be set.
        const int first = image ? kImageParameterBytesWord + 1 : kFirstParameterWord;
        const int last = image ? kPackedLengthWord - 1 : LastWord(*r.kind);
        int k = 0;
        // The digits after 'w' give the first word index; 'w5x', or a number too large for int,
        // fails as an unknown item.
        auto [end, ec] = std::from_chars(w.data() + 1, w.data() + w.size(), k);
        if (ec != std::errc() || end != w.data() + w.size()) {
            Fail(number, "unknown item '" + Abbreviated(w) + "' in effect " + name);
        }
        if (i == t.size() || t[i].text != "=" || t[i].quoted) Fail(number, Abbreviated(w) + " needs '= VALUE'");
        if (++i == t.size() || !LooksNumeric(t[i])) Fail(number, Abbreviated(w) + " = needs a value");
        // Numbers after '=' fill consecutive words, so 'w5 = 1 2 3' sets w5, w6 and w7; the first
        // non-numeric token ends the run and is left for the item loop.
        for (; i < t.size() && LooksNumeric(t[i]); ++i, ++k) {
            const std::string wk = WordTag(static_cast<int>(k));
            if (image && k == kImageParameterBytesWord) {
                Fail(number, "w3 of " + name + " is its stored length; set size= instead");
            }
            if (image && k == kPackedLengthWord) {
                Fail(number, "w13 of " + name + " is the compressed length; it comes from the image");
            }
            // Each word is range-checked as it is reached, so a run that goes past the kind's last
            // word fails on the first word beyond it.
            if (k < first || k > last) {
                Fail(number, wk + " is not a word of " + name + " (words " + std::to_string(first) + " .. " +
                                 std::to_string(last) + ")");
            }
            if (r.wordLine[k]) Fail(number, wk + " set twice (first on line " + std::to_string(r.wordLine[k]) + ")");
            r.words[k] = ParseNumber(t[i], number, wk);
            r.wordLine[k] = number;
        }
    }

    void OpenBlock(std::vector<uint8_t>* target, int number) {
        block_ = target;
        blockLine_ = number;
        blockText_.clear();
    }

    void ContinueBlock(int number, std::string_view line) {
        std::string text;
        // A '#' comment and all whitespace are dropped, so ' end # done' still closes the block.
        // Characters are checked line by line, while length and padding wait for DecodeBase64 at
        // end, whose failure is reported at the opening line.
        for (char c : line.substr(0, line.find('#'))) {
            if (IsSpace(c)) continue;
            if (c != '=' && Base64Value(c) < 0) Fail(number, std::string("bad base64 character '") + c + "'");
            text += c;
        }
        if (text == "end") {
            if (!DecodeBase64(blockText_, *block_)) Fail(blockLine_, "base64 data is cut short or badly padded");
            block_ = nullptr;
            return;
        }
        // Lines are joined without separators, so base64 may wrap at any width.
        blockText_ += text;
    }

    ScriptText& s_;
    std::vector<uint8_t>* block_ = nullptr;
    int blockLine_ = 0;
    std::string blockText_;
};

}  // namespace

ScriptText ParseScriptText(std::string_view text) {
    ScriptText s;
    // The version is preset so that text with no version line gets kDefaultVersion; a version line
    // overwrites it.
    s.header[kHeaderVersion] = kDefaultVersion;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte order mark
    Parser parser(s);
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        parser.ParseLine(++number, text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    parser.Finish();
    return s;
}

}  // namespace vyx::tool::text
