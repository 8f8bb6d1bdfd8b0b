/*
 * Turns a script the engine has loaded back into text: the header fields, one "effect" block per
 * stored record, and any leftover bytes as base64. Printer::Print walks the raw bytes with a byte
 * position. That position starts past the header and, for versions that store them, past one flag
 * byte per record. Each record printer returns the position just past its record, so the next
 * record starts there. Word values come from the engine, while stored sizes, size fields and image
 * bytes are read from the raw bytes at that position.
 */
#include "script_printer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base64.h"
#include "parsed_script.h"
#include "word_names.h"

namespace vyx::tool::text {
namespace {

constexpr int kBase64LineLength = 76;

// Quote and backslash are escaped with a backslash, printable ASCII 0x20..0x7E passes through, and
// every other byte becomes \xHH. For example, a newline prints as \x0A. These are escapes
// ReadQuoted reads back to the same byte.
std::string QuoteBytes(std::span<const uint8_t> bytes) {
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

void PrintBase64Block(std::string& out, std::span<const uint8_t> bytes, const char* indent) {
    const std::string b64 = EncodeBase64(bytes);
    // The last line may be shorter, because append stops at the string's end. For example, 100
    // base64 characters print as lines of 76 and 24. Empty input prints no lines.
    for (size_t i = 0; i < b64.size(); i += kBase64LineLength) {
        out += indent;
        out.append(b64, i, kBase64LineLength);
        out += '\n';
    }
}

void PrintHeader(const ScriptHeader& h, std::string& out) {
    const int32_t size = h[kHeaderSize];
    out += "header-size " + std::to_string(size) + "\n";
    for (const HeaderField& f : kHeaderFields) {
        // A field whose word starts at or past header-size was never stored, so it is left out.
        // With header-size 40, for example, word 10 (byte 40) and later are skipped.
        if (f.word * 4 >= size) continue;
        out += std::string(f.keyword) + " " + std::to_string(h[f.word]) + "\n";
        // The comment goes right after the default-flag line, and only when the header reaches
        // past the comment's offset.
        if (f.word == kHeaderDefaultFlag && size > kCommentOffset) {
            const auto* comment = reinterpret_cast<const uint8_t*>(&h[kHeaderComment]);
            size_t n = kCommentBytes;
            while (n > 0 && comment[n - 1] == 0) --n;
            out += "comment " + QuoteBytes({comment, n}) + "\n";
        }
    }
}

void PrintWords(const Record& loaded, int first, int last, std::string& out) {
    // An empty range prints nothing, such as a record stored only up to its prefix.
    if (last < first) return;
    out += "  ";
    out += WordTag(first);
    out += " =";
    for (int k = first; k <= last; ++k) {
        out += ' ';
        out += std::to_string(loaded[k]);
    }
    out += '\n';
}

void PrintOptions(int32_t flag, bool flagStored, int32_t disabled, std::string& out) {
    // The tileable flag is shown only when flag bytes are stored. Zero prints nothing and 1 prints
    // the bare option. Disabled follows the same pattern, except any value other than 0 or 1 is
    // printed with "=".
    if (flagStored && flag == 1) out += " tileable";
    if (flagStored && flag > 1) out += " tileable=" + std::to_string(flag);
    if (disabled == 1) out += " disabled";
    if (disabled != 0 && disabled != 1) out += " disabled=" + std::to_string(disabled);
}

// Walks the stored records of a script the engine has loaded, printing each
// with the words as the engine holds them. The walk ends where the engine's
// loader stopped reading.
class Printer {
public:
    Printer(std::span<const uint8_t> vys, const ScriptHeader& header, const api::Engine& engine)
        : vys_(vys), header_(header), engine_(engine) {}

    std::string Print() {
        std::string out = "# VYX script text\n";
        PrintHeader(header_, out);
        const bool flagsStored = header_[kHeaderVersion] >= kFirstVersionWithFlagBytes;
        const int32_t records = engine_.RecordCount();
        // Records begin after header-size bytes plus one flag byte per record when stored. For
        // example, a 64-byte header with 3 records puts the first record at byte 67.
        size_t pos = static_cast<size_t>(header_[kHeaderSize]) + (flagsStored ? records : 0);
        for (int32_t i = 0; i < records; ++i) {
            out += '\n';
            pos = PrintRecord(i, pos, flagsStored, out);
        }
        // Whatever lies past the last record the engine read is printed verbatim, so compiling the
        // text reproduces it.
        if (pos < vys_.size()) {
            out += "\n# bytes after the last effect, kept as they were\ntrailing-data\n";
            PrintBase64Block(out, vys_.subspan(pos), "  ");
            out += "end\n";
        }
        return out;
    }

private:
    int32_t StoredWord(size_t pos, int k) const {
        int32_t v;
        // memcpy reads the word at any alignment, in the machine's byte order.
        std::memcpy(&v, vys_.data() + pos + 4 * k, 4);
        return v;
    }

    // The record's words up to its kind's size: an image record's pixels stay
    // in the engine.
    size_t PrintRecord(int32_t i, size_t pos, bool flagsStored, std::string& out) const {
        const EffectKind& kind = *FindEffectKind(engine_.Word(i, kRecordId));
        // Words 0 .. size/4 come from the engine, so any word not stored in the bytes shows the
        // value the engine loaded for it.
        const Record loaded = engine_.Words(i, 0, kind.size / 4);
        out += "effect " + std::string(kind.name);
        PrintOptions(engine_.Tileable(i), flagsStored, loaded[kRecordDisabled], out);
        if (CarriesImage(kind.id)) return PrintImageRecord(loaded, engine_.RecordWords(i), pos, out);
        // The raw size word may be shorter than the kind's full size. It is printed as size= only
        // when it differs.
        const int32_t stored = StoredWord(pos, kRecordSize);
        if (stored != kind.size) out += " size=" + std::to_string(stored);
        out += '\n';
        // Rounding up includes a partly stored word. For example, stored 18 prints words up to w4,
        // of which only 2 bytes are in the file.
        PrintWords(loaded, kFirstParameterWord, (stored + 3) / 4 - 1, out);
        out += WordNamesComment(kind.id, kFirstParameterWord, (stored + 3) / 4 - 1, "  ");
        return pos + stored;
    }

    size_t PrintImageRecord(const Record& loaded, int32_t loadedWords, size_t pos, std::string& out) const {
        // The stored word bytes are the prefix plus the parameter byte count held in that word,
        // which is how the writer fills it.
        const int32_t stored = kRecordPrefixBytes + StoredWord(pos, kImageParameterBytesWord);
        const uint32_t packedBytes = static_cast<uint32_t>(loaded[kPackedLengthWord]);
        const size_t imageBytes =
            packedBytes ? packedBytes : static_cast<size_t>(loadedWords - kImageRecordBytes / 4) * 4;
        const size_t imageAt = pos + stored;
        if (stored != kImageRecordBytes) out += " size=" + std::to_string(stored);
        const int32_t sizeField = StoredWord(pos, kRecordSize);
        // size-field is shown only when it differs from stored + image bytes truncated to 32 bits,
        // which is the writer's default.
        if (sizeField != static_cast<int32_t>(static_cast<uint32_t>(stored + imageBytes))) {
            out += " size-field=" + std::to_string(sizeField);
        }
        out += '\n';
        // The parameter-bytes word and the packed length follow from size= and the image data, so
        // only the words between them are printed.
        const int lastWord = std::min((stored + 3) / 4 - 1, kPackedLengthWord - 1);
        PrintWords(loaded, kImageParameterBytesWord + 1, lastWord, out);
        out += WordNamesComment(loaded[kRecordId], kImageParameterBytesWord + 1, lastWord, "  ");
        out += packedBytes ? "  image-data compressed\n" : "  image-data raw\n";
        PrintBase64Block(out, vys_.subspan(imageAt, imageBytes), "    ");
        out += "  end\n";
        return imageAt + imageBytes;
    }

    std::span<const uint8_t> vys_;
    const ScriptHeader& header_;
    const api::Engine& engine_;
};

}  // namespace

std::string PrintScript(std::span<const uint8_t> vys, const ScriptHeader& header, const api::Engine& engine) {
    return Printer(vys, header, engine).Print();
}

}  // namespace vyx::tool::text
