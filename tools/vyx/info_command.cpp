// vyx info: what a script holds, read without running it.
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "engine/kinds.h"
#include "engine/script_format.h"
#include "engine_script.h"
#include "input_files.h"
#include "script_session.h"
#include "word_names.h"

namespace vyx::tool {
namespace {

std::string Comment(const ScriptHeader& header) {
    // The buffer is one byte longer than the field and zero-filled, so it stays terminated even
    // when the comment fills every byte. std::string(text) then stops at the first zero byte.
    char text[kCommentBytes + 1] = {};
    std::memcpy(text, &header[kHeaderComment], kCommentBytes);
    std::string shown;
    for (const unsigned char c : std::string(text)) {
        // Quote and backslash are escaped along with every non-printable byte, so the quoted
        // result cannot be misread. For example, byte 0x0A prints as \x0A, four characters plus
        // the terminator inside escaped[8].
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    return "\"" + shown + "\"";
}

void PrintHeader(const std::string& path, size_t fileBytes, const ScriptHeader& h) {
    std::printf("file          %s (%zu bytes)\n", path.c_str(), fileBytes);
    // Header fields print as raw numbers. Only the version, buffer count and random mode get extra
    // text.
    std::printf("header size   %d\n", h[kHeaderSize]);
    std::printf("version       %d%s\n", h[kHeaderVersion],
                h[kHeaderVersion] < kFirstVersionWithFlagBytes ? " (no tileable flags stored)" : "");
    std::printf("size          %s\n", SizeText(h[kHeaderWidth], h[kHeaderHeight]).c_str());
    std::printf("records       %d\n", h[kHeaderRecordCount]);
    std::printf("default flag  %d\n", h[kHeaderDefaultFlag]);
    std::printf("comment       %s\n", Comment(h).c_str());
    std::printf("buffers       %d%s\n", h[kHeaderBufferCount], h[kHeaderBufferCount] == 0 ? " (1 layer buffer)" : "");
    // Mode 1 is shown as generator A; every other value, 0 included, is shown as B.
    std::printf("random mode   %d (generator %s)\n", h[kHeaderRandomMode], h[kHeaderRandomMode] == 1 ? "A" : "B");
}

// The words up to the kind's size: an image record's pixels stay in the engine.
void PrintRecord(const api::Engine& e, const ScriptHeader& header, int32_t index) {
    // The kind is dereferenced without a null check, so every record reaching here must carry an
    // id that FindEffectKind knows.
    const EffectKind& kind = *FindEffectKind(e.Word(index, kRecordId));
    const Record r = e.Words(index, 0, kind.size / 4);
    const bool carriesImage = CarriesImage(kind.id);
    std::printf("\nrecord %d: id %d %s%s%s\n", index, kind.id, std::string(kind.name).c_str(),
                e.Tileable(index) ? " tileable" : "", r[kRecordDisabled] ? " disabled" : "");
    const int32_t words = kind.size / 4;
    // Image-carrying records start past kImageParameterBytesWord, so their image bookkeeping words
    // are not listed as parameters.
    for (int32_t w = carriesImage ? kImageParameterBytesWord + 1 : kFirstParameterWord; w < words; ++w) {
        // The packed length is reported on the embedded-image line below instead.
        if (carriesImage && w == kPackedLengthWord) continue;
        // defaults starts at the first parameter word, hence the offset. Only words that differ
        // from their default are printed.
        const int32_t fallback = kind.defaults[w - kFirstParameterWord];
        if (r[w] == fallback) continue;
        std::printf("  %s = %s (default %s)\n", WordLabel(kind.id, w).c_str(), WordValueText(kind.id, w, r[w]).c_str(),
                    WordValueText(kind.id, w, fallback, false).c_str());
    }
    if (carriesImage) {
        const int32_t packed = r[kPackedLengthWord];
        // Cast to uint32_t so a length with the top bit set prints as a positive byte count. A
        // zero length means the pixels are stored uncompressed.
        const std::string stored =
            packed ? "compressed to " + std::to_string(static_cast<uint32_t>(packed)) + " bytes" : "stored raw";
        std::printf("  embedded image %s, %s\n", SizeText(header[kHeaderWidth], header[kHeaderHeight]).c_str(),
                    stored.c_str());
    }
}

}  // namespace

int RunInfo(const std::string& input) {
    const std::string path = InputName(input);
    std::vector<uint8_t> bytes;
    std::string error;
    // The script is read whole, up to the script byte limit, before the engine sees it.
    if (!ReadInputFile(input, ScriptLimit(), bytes, error)) {
        return Fail("info", path + ": cannot read the script (" + error + ")", kExitFailed);
    }
    try {
        api::Engine e;
        const ScriptHeader header = LoadScriptBytes(e, bytes);
        PrintHeader(path, bytes.size(), header);
        for (int32_t i = 0; i < e.RecordCount(); ++i) PrintRecord(e, header, i);
    } catch (const api::Error& e) {
        // An engine error raised while loading or while printing records is reported through
        // LoadFailure, which also gets the raw bytes.
        return Fail("info", LoadFailure(input, bytes, e), kExitFailed);
    }
    // Flushing here surfaces a failed write to standard output, such as a closed pipe, as a
    // failure instead of a silent success.
    return std::fflush(stdout) == 0 ? kExitOk : Fail("info", "cannot write to standard output", kExitFailed);
}

}  // namespace vyx::tool
