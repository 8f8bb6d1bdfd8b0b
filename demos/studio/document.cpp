/*
 * Converts between the studio's Document (header words plus records holding words, a tileable flag
 * and image bytes) and the engine's .vys bytes. A file is loaded into a throwaway engine: bytes
 * whose header the engine rejects are compiled as script text first. ReadRecords then copies each
 * record out of that engine. Saving runs the other way: DocumentText prints the text form, and
 * DocumentVys compiles that text, so the text form is the only route from a Document to bytes.
 */
#include "document.h"

#include <QByteArray>
#include <algorithm>
#include <filesystem>

#include "engine_script.h"
#include "image_input.h"
#include "input_files.h"
#include "script_text.h"

namespace studio {
namespace {

// Index of the first pixel word in an image record.
constexpr int32_t kImageWords = vyx::kImageRecordBytes / 4;  // the words of an image layer precede its pixels
constexpr int kBase64Line = 76;

// Keeps printable ASCII except '"' and '\\'; every other byte becomes \xHH, so 0x0A becomes \x0A
// and '"' becomes \x22.
std::string Quoted(const uint8_t* bytes, size_t n) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = bytes[i];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text + "\"";
}

void AppendHeader(const Document& doc, std::string& out) {
    const auto& h = doc.header;
    const int32_t size = h[vyx::kHeaderSize];
    out += "header-size " + std::to_string(size) + "\n";
    const struct {
        int word;
        const char* keyword;
    } fields[] = {{vyx::kHeaderVersion, "version"},
                  {vyx::kHeaderWidth, "width"},
                  {vyx::kHeaderHeight, "height"},
                  {vyx::kHeaderDefaultFlag, "default-flag"},
                  {vyx::kHeaderBufferCount, "buffers"},
                  {vyx::kHeaderRandomMode, "random-mode"}};
    for (const auto& f : fields) {
        // A field is printed only when its word lies inside the header's size: word w needs w * 4
        // < header-size.
        if (f.word * 4 >= size) continue;
        out += std::string(f.keyword) + " " + std::to_string(h[f.word]) + "\n";
        // The comment is printed right after default-flag, and only when the header reaches the
        // comment's offset. Trailing zero bytes are trimmed first.
        if (f.word == vyx::kHeaderDefaultFlag && size > vyx::kCommentOffset) {
            const auto* comment = reinterpret_cast<const uint8_t*>(&h[vyx::kHeaderComment]);
            size_t n = vyx::kCommentBytes;
            while (n > 0 && comment[n - 1] == 0) --n;
            out += "comment " + Quoted(comment, n) + "\n";
        }
    }
}

// Prints words first..last on one line as "wFIRST = a b c"; an empty range prints nothing.
void AppendWords(const vyx::Record& words, int first, int last, std::string& out) {
    if (last < first) return;
    out += "  w";
    out += std::to_string(first);
    out += " =";
    for (int k = first; k <= last; ++k) {
        out += ' ';
        out += std::to_string(words[k]);
    }
    out += "\n";
}

void AppendImage(const std::vector<uint8_t>& image, std::string& out) {
    out += "  image-data raw\n";
    // The bytes are written as base64, 76 characters to an indented line, closed by "end".
    const QByteArray b64 = QByteArray(reinterpret_cast<const char*>(image.data()), image.size()).toBase64();
    for (qsizetype i = 0; i < b64.size(); i += kBase64Line) {
        out += "    " + b64.mid(i, kBase64Line).toStdString() + "\n";
    }
    out += "  end\n";
}

void AppendRecord(const Document& doc, const StudioRecord& r, std::string& out) {
    // The record's id must name a known kind, since the lookup result is dereferenced.
    const vyx::EffectKind& kind = *vyx::FindEffectKind(r.id());
    out += "\neffect " + std::string(kind.name);
    // Tileable is printed only when the header's version stores flag bytes, and disabled only when
    // nonzero.
    if (doc.flagsStored() && r.flag != 0) out += " tileable=" + std::to_string(r.flag);
    if (r.words[vyx::kRecordDisabled] != 0) out += " disabled=" + std::to_string(r.words[vyx::kRecordDisabled]);
    out += "\n";
    const int last = kind.size / 4 - 1;
    if (vyx::CarriesImage(kind.id)) {
        // For image kinds, w3 and the last word are left out of the text.
        AppendWords(r.words, 4, last - 1, out);  // w3 and w13 follow from the image
        AppendImage(r.image, out);
    } else {
        AppendWords(r.words, 3, last, out);
    }
}

// The engine's records: the words of each kind's size, and an image layer's
// pixels after them.
void ReadRecords(const vyx::api::Engine& e, Document& doc) {
    for (int32_t i = 0; i < e.RecordCount(); ++i) {
        StudioRecord r;
        const vyx::EffectKind& kind = *vyx::FindEffectKind(e.Word(i, vyx::kRecordId));
        // Takes the first kind.size / 4 words. For image kinds, the words from kImageWords to the
        // record's end are copied as raw bytes into the image.
        r.words = e.Words(i, 0, kind.size / 4);
        if (vyx::CarriesImage(kind.id)) {
            const std::vector<int32_t> pixels = e.Words(i, kImageWords, e.RecordWords(i) - kImageWords);
            const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
            r.image.assign(bytes, bytes + pixels.size() * 4);
        }
        r.flag = static_cast<uint8_t>(e.Tileable(i));
        doc.records.push_back(std::move(r));
    }
}

// A script starts with a header the engine reads; anything else is taken for
// script text.
bool HasScriptHeader(std::span<const uint8_t> bytes) {
    try {
        // Uses a fresh engine only to test the header; the engine is discarded either way.
        vyx::api::Engine().ReadHeader(bytes.data(), bytes.size());
        return true;
    } catch (const vyx::api::Error&) {
        return false;
    }
}

}  // namespace

// Older versions have no flag bytes, so their records' flags are not written out.
bool Document::flagsStored() const { return header[vyx::kHeaderVersion] >= vyx::kFirstVersionWithFlagBytes; }

Document NewDocument(int32_t width, int32_t height) {
    Document doc;
    doc.header[vyx::kHeaderSize] = vyx::kHeaderBytes;
    doc.header[vyx::kHeaderMagic] = vyx::kScriptMagic;
    doc.header[vyx::kHeaderVersion] = 301;
    doc.header[vyx::kHeaderWidth] = width;
    doc.header[vyx::kHeaderHeight] = height;
    doc.header[vyx::kHeaderBufferCount] = 1;
    doc.header[vyx::kHeaderRandomMode] = 1;
    return doc;
}

StudioRecord DefaultStudioRecord(int32_t id, bool tileable) {
    StudioRecord r;
    r.words = vyx::DefaultRecord(*vyx::FindEffectKind(id));
    r.flag = tileable ? 1 : 0;
    return r;
}

// Loads into a local Document and moves it into `doc` only on success, so `doc` is left untouched
// when the engine throws.
bool DocumentFromVys(std::span<const uint8_t> vys, Document& doc, std::string& error) {
    try {
        vyx::api::Engine e;
        Document loaded;
        loaded.header = vyx::tool::LoadScriptBytes(e, vys);
        ReadRecords(e, loaded);
        doc = std::move(loaded);
        return true;
    } catch (const vyx::api::Error& e) {
        return error = e.what(), false;
    }
}

bool LoadDocumentFile(const std::string& path, Document& doc, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!vyx::tool::ReadInputFile(path, vyx::tool::ScriptLimit(), bytes, error)) {
        return error = path + ": cannot read the file (" + error + ")", false;
    }
    // Image files named in the text are read from the script file's folder.
    if (!HasScriptHeader(bytes)) {
        // Not a .vys script: its text form.
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const vyx::tool::ImageFiles images{std::filesystem::path(path).parent_path().string(),
                                           vyx::tool::ReadImageFile};
        std::vector<uint8_t> vys;
        if (!vyx::tool::CompileScriptText(text, path, images, vys, error)) return false;
        bytes = std::move(vys);
    }
    // Errors from the engine are prefixed with the file's path.
    if (DocumentFromVys(bytes, doc, error)) return true;
    error = path + ": " + error;
    return false;
}

std::string DocumentText(const Document& doc) {
    std::string out = "# VYX script text\n";
    AppendHeader(doc, out);
    for (const StudioRecord& r : doc.records) AppendRecord(doc, r, out);
    return out;
}

bool DocumentVys(const Document& doc, std::vector<uint8_t>& vys, std::string& error) {
    // Compiles the text form with no image folder, under the name "script".
    return vyx::tool::CompileScriptText(DocumentText(doc), "script", {"", vyx::tool::ReadImageFile}, vys, error);
}

}  // namespace studio
