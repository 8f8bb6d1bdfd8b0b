#include "script_writer.h"

#include <ucl/ucl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>

#include "engine/vyx.hpp"
#include "text_lexer.h"
#include "word_names.h"

namespace vyx::tool::text {
namespace {

std::string Hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%X", v);
    return s;
}

void Append(std::vector<uint8_t>& out, const void* bytes, size_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + n);
}

// Bytes of word k inside the first `stored` bytes of a record: 0 .. 4.
int StoredBytesOfWord(int k, int32_t stored) { return std::clamp(stored - 4 * k, 0, 4); }

// A word set in the text must load back as written: fully stored, or partly
// stored with the default supplying the rest.
void CheckWordsStored(const RecordText& r, int32_t stored) {
    const EffectKind& kind = *r.kind;
    // A zero wordLine entry means the word was not set in the text, so it is not checked.
    for (size_t k = kFirstParameterWord; k < r.wordLine.size(); ++k) {
        if (!r.wordLine[k]) continue;
        const int n = StoredBytesOfWord(static_cast<int>(k), stored);
        const std::string wk = WordTag(static_cast<int>(k));
        const int32_t def = kind.defaults[k - kFirstParameterWord];
        if (n == 0) {
            Fail(r.wordLine[k], wk + " lies beyond the " + std::to_string(stored) + " bytes stored for this effect");
        }
        // This mask covers the bytes of the word that are not stored. With n=2 it is 0xFFFF0000,
        // and with n=4 it is 0, so any value passes.
        const uint32_t unstored = n == 4 ? 0 : ~0u << (8 * n);
        // The unstored bytes must equal the default's. With default 0x12345678 and 2 bytes stored,
        // 0x12340001 passes but 0x00000001 fails.
        if ((static_cast<uint32_t>(r.words[k]) ^ static_cast<uint32_t>(def)) & unstored) {
            Fail(r.wordLine[k], wk + " is only partly stored (size=" + std::to_string(stored) +
                                    "); its upper bytes must stay those of the default " + Hex(def));
        }
    }
}

int32_t StoredSize(const RecordText& r, int32_t minimum, int32_t maximum) {
    // Without size=, the record is stored in full.
    const int32_t stored = r.size.value_or(maximum);
    if (stored < minimum || stored > maximum) {
        Fail(r.sizeLine, "size=" + std::to_string(stored) + ": " + std::string(r.kind->name) + " stores " +
                             std::to_string(minimum) + " .. " + std::to_string(maximum) + " bytes");
    }
    return stored;
}

void AppendOrdinaryRecord(const RecordText& r, std::vector<uint8_t>& out) {
    const int32_t stored = StoredSize(r, kRecordPrefixBytes, r.kind->size);
    CheckWordsStored(r, stored);
    Record words = r.words;
    // The size word always holds the stored byte count, whatever the text gave for it.
    words[kRecordSize] = stored;
    Append(out, words.data(), stored);
}

std::vector<uint8_t> CompressNrv2e(std::span<const uint8_t> data, int line) {
    ucl_init();
    // The extra space leaves room for incompressible input to grow.
    std::vector<uint8_t> packed(data.size() + data.size() / 8 + 256);
    ucl_uint packedBytes = static_cast<ucl_uint>(packed.size());
    const int rc = ucl_nrv2e_99_compress(data.data(), static_cast<ucl_uint>(data.size()), packed.data(),
                                         &packedBytes, nullptr, 10, nullptr, nullptr);
    if (rc != UCL_E_OK) Fail(line, "NRV2E compression failed (UCL error " + std::to_string(rc) + ")");
    // The buffer is shrunk to the length the compressor reports.
    packed.resize(packedBytes);
    return packed;
}

// Exactly what the engine's loader accepts: the stream yields the whole image.
// A stream that breaks down or ends within its first megabyte is refused
// before the whole image is allocated, as the loader does.
bool DecompressesTo(std::span<const uint8_t> packed, size_t imageBytes) {
    ucl_init();
    constexpr size_t kProbeBytes = 1 << 20;
    // For an image over 1 MiB, decoding into 1 MiB must overrun the output. Any other result means
    // the stream ended or failed early.
    if (imageBytes > kProbeBytes) {
        std::vector<uint8_t> probe(kProbeBytes);
        ucl_uint probed = static_cast<ucl_uint>(kProbeBytes);
        if (ucl_nrv2e_decompress_safe_8(packed.data(), static_cast<ucl_uint>(packed.size()), probe.data(), &probed,
                                        nullptr) != UCL_E_OUTPUT_OVERRUN) {
            return false;
        }
    }
    std::vector<uint8_t> image(imageBytes);
    ucl_uint unpacked = static_cast<ucl_uint>(imageBytes);
    const int rc = ucl_nrv2e_decompress_safe_8(packed.data(), static_cast<ucl_uint>(packed.size()), image.data(),
                                               &unpacked, nullptr);
    // Leftover packed input is tolerated, but the output must be exactly the image's length.
    return (rc == UCL_E_OK || rc == UCL_E_INPUT_NOT_CONSUMED) && unpacked == imageBytes;
}

std::string SizeText(int32_t width, int32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The image bytes as stored after the record's words: raw or compressed.
std::vector<uint8_t> StoredImage(const RecordText& r, const ImageFiles& files, int32_t width, int32_t height) {
    const ImageSource& src = r.image;
    // Four bytes per pixel, so a 640 x 480 script needs 1,228,800 bytes.
    const size_t imageBytes = static_cast<size_t>(width) * height * 4;
    if (src.kind == ImageSource::kNone) {
        Fail(r.line, std::string(r.kind->name) + " needs an image: image \"FILE\" or image-data");
    }
    if (src.kind == ImageSource::kFile) {
        namespace fs = std::filesystem;
        // Relative names are resolved under baseDir.
        const fs::path path =
            fs::path(src.path).is_absolute() ? fs::path(src.path) : fs::path(files.baseDir) / src.path;
        // read may be empty, and then only inline image-data works.
        if (!files.read) Fail(src.line, "image files cannot be read here; give the image as image-data");
        Image image;
        std::string why;
        if (!files.read(path.string(), image, why)) Fail(src.line, why);
        if (image.width != width || image.height != height) {
            Fail(src.line, "image '" + src.path + "' is " + SizeText(image.width, image.height) +
                               " but the script is " + SizeText(width, height));
        }
        // File pixels are compressed only if the text asked for it.
        return src.compressed ? CompressNrv2e(image.pixels, src.line) : std::move(image.pixels);
    }
    if (!src.compressed && src.data.size() != imageBytes) {
        Fail(src.line, "raw image data holds " + std::to_string(src.data.size()) + " bytes; a " +
                           SizeText(width, height) + " script needs " + std::to_string(imageBytes));
    }
    // Compressed inline data is accepted only if it decodes to exactly imageBytes.
    if (src.compressed && (src.data.empty() || !DecompressesTo(src.data, imageBytes))) {
        Fail(src.line, "compressed image data does not decode to a " + SizeText(width, height) + " image");
    }
    return src.data;
}

void AppendImageRecord(const RecordText& r, const ImageFiles& files, int32_t width, int32_t height,
                       std::vector<uint8_t>& out) {
    const int32_t stored = StoredSize(r, kRecordPrefixBytes, kImageRecordBytes);
    CheckWordsStored(r, stored);
    const std::vector<uint8_t> image = StoredImage(r, files, width, height);
    Record words = r.words;
    const uint32_t packedBytes = r.image.compressed ? static_cast<uint32_t>(image.size()) : 0;
    const int n = StoredBytesOfWord(kPackedLengthWord, stored);
    // The packed length must fit in the bytes of its word that are stored. With n=2, lengths below
    // 65536 fit. With n=0, any compressed image fails.
    if (n < 4 && packedBytes >> (8 * n) != 0) {
        Fail(r.image.line, "a compressed image needs w13 stored to hold its length; use the full size=56");
    }
    // The printer reads this word back to find how many word bytes follow the prefix.
    words[kImageParameterBytesWord] = stored - kRecordPrefixBytes;
    words[kPackedLengthWord] = static_cast<int32_t>(packedBytes);
    // The size word defaults to stored + image length truncated to 32 bits. A size-field in the
    // text overrides it, so an unusual value round-trips.
    words[kRecordSize] = r.sizeField.value_or(static_cast<int32_t>(static_cast<uint32_t>(stored + image.size())));
    Append(out, words.data(), stored);
    Append(out, image.data(), image.size());
}

std::string FieldName(int word) {
    if (word >= kHeaderComment && word < kHeaderBufferCount) return "comment";
    for (const HeaderField& f : kHeaderFields) {
        if (f.word == word) return std::string(f.keyword);
    }
    // A word that is neither comment nor a listed field is named "record count".
    return "record count";
}

// ScriptHeader fields must fit the header size; bytes beyond it are not stored.
void CheckHeaderFits(const ScriptText& s, const std::array<uint8_t, kHeaderBytes>& bytes) {
    // Any nonzero byte at or past header-size fails. With header-size 40 and a nonzero word 12,
    // byte 48 fails. The error points at that field's line, or else at header-size's line.
    for (int at = s.headerSize; at < kHeaderBytes; ++at) {
        if (!bytes[at]) continue;
        const int word = at >= kCommentOffset && at < kCommentOffset + kCommentBytes ? kHeaderComment : at / 4;
        const int line = s.fieldLine[word] ? s.fieldLine[word] : s.fieldLine[kHeaderSize];
        Fail(line, FieldName(word) + " does not fit in a " + std::to_string(s.headerSize) +
                       "-byte header; raise header-size");
    }
}

void AppendHeader(const ScriptText& s, std::vector<uint8_t>& out) {
    ScriptHeader h = s.header;
    // Size, magic and record count come from the text's structure, overriding whatever the header
    // held.
    h[kHeaderSize] = s.headerSize;
    h[kHeaderMagic] = kScriptMagic;
    h[kHeaderRecordCount] = static_cast<int32_t>(s.records.size());
    if (!s.fieldLine[kHeaderWidth] || !s.fieldLine[kHeaderHeight]) Fail(0, "width and height must be given");
    if (!IsUsableImageSize(h[kHeaderWidth], h[kHeaderHeight])) {
        Fail(s.fieldLine[kHeaderWidth], SizeText(h[kHeaderWidth], h[kHeaderHeight]) + " is not a usable image size");
    }
    if (h[kHeaderBufferCount] < 0 || h[kHeaderBufferCount] > kMaxLayers) {
        Fail(s.fieldLine[kHeaderBufferCount], "buffers must lie in 0 .. 256 (0 means 1)");
    }
    if (s.records.size() > static_cast<size_t>(kMaxRecords)) {
        // The size exceeds kMaxRecords, so index kMaxRecords exists and names the first effect
        // over the limit.
        Fail(s.records[kMaxRecords].line, "a script holds at most 16384 effects");
    }
    // Zero-filled, so comment bytes past the text's comment stay zero.
    std::array<uint8_t, kHeaderBytes> bytes{};
    std::memcpy(bytes.data(), h.data(), kHeaderBytes);
    std::memcpy(bytes.data() + kCommentOffset, s.comment.data(), s.comment.size());
    CheckHeaderFits(s, bytes);
    // Only header-size bytes are written, and CheckHeaderFits has made sure nothing nonzero is cut
    // off.
    Append(out, bytes.data(), s.headerSize);
}

void AppendFlagBytes(const ScriptText& s, std::vector<uint8_t>& out) {
    const bool stored = s.header[kHeaderVersion] >= kFirstVersionWithFlagBytes;
    for (const RecordText& r : s.records) {
        if (!stored && r.tileable) {
            Fail(r.tileableLine, "version " + std::to_string(s.header[kHeaderVersion]) +
                                     " stores no tileable flags; default-flag applies to every effect");
        }
        // An effect without tileable gets 0, and the value is truncated to one byte.
        if (stored) out.push_back(static_cast<uint8_t>(r.tileable.value_or(0)));
    }
}

}  // namespace

std::vector<uint8_t> BuildScript(const ScriptText& s, const ImageFiles& files) {
    std::vector<uint8_t> out;
    AppendHeader(s, out);
    AppendFlagBytes(s, out);
    for (const RecordText& r : s.records) {
        if (CarriesImage(r.kind->id)) {
            AppendImageRecord(r, files, s.header[kHeaderWidth], s.header[kHeaderHeight], out);
        } else {
            AppendOrdinaryRecord(r, out);
        }
    }
    // Trailing bytes go last, after every record, as the printer expects.
    if (s.trailing) out.insert(out.end(), s.trailing->begin(), s.trailing->end());
    try {
        // A temporary engine loads the result as a final check and is then discarded.
        api::Engine().Load(out.data(), out.size());
    } catch (const api::Error& error) {
        Fail(0, std::string("the engine would not load the compiled script: ") + error.what());
    }
    return out;
}

}  // namespace vyx::tool::text
