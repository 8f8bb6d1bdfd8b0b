/*
 * Loads a script from a byte buffer into an Engine. ScriptBytes is a bounds-checked cursor that
 * every reader advances in file order: the header first, then one flag byte per record, then each
 * record, dispatched on its effect kind. An ordinary record is laid over its kind's default. An
 * image record also carries a raw or NRV2E-compressed image. Every failure goes through Fail with
 * a Status and a message. LoadScript either installs the header, records and geometry, or leaves
 * the record list released and the header zeroed.
 */
#include "loader.h"

#include <ucl/ucl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <cstring>
#include <memory>
#include <vector>

#include "effect_kind.h"

namespace vyx {

// Relies on pos never exceeding size, so size - pos cannot wrap. A failed read copies nothing and
// leaves pos where it was.
bool ScriptBytes::Read(void* destination, size_t n) {
    if (n > size - pos) return false;
    if (n == 0) return true;  // an empty destination may be null
    std::memcpy(destination, data + pos, n);
    pos += n;
    return true;
}

bool ScriptBytes::Skip(size_t n) {
    if (n > size - pos) return false;
    pos += n;
    return true;
}

namespace {

// The words of a record read before its kind is known.
using RecordPrefix = std::array<int32_t, kRecordPrefixBytes / 4>;

// Returns whatever Fail returns, so callers can write `read || Truncated(...)`.
bool Truncated(Engine& e, const ScriptBytes& in, const std::string& where) {
    return Fail(e, Status::kTruncated, "the script ends at byte " + std::to_string(in.size) + ", inside " + where);
}

std::string RecordName(int32_t index, const EffectKind& kind) {
    return "record " + std::to_string(index) + " (" + std::string(kind.name) + ", effect " + std::to_string(kind.id) +
           ")";
}

// Every record gets the header's default flag first. Scripts older than kFirstVersionWithFlagBytes
// store no flag bytes, so the defaults stand and nothing is consumed. Newer ones store one byte
// per record, read over the defaults.
bool ReadFlagBytes(Engine& e, ScriptBytes& in) {
    const ScriptHeader& header = e.header;
    e.flags.assign(header[kHeaderRecordCount], static_cast<uint8_t>(header[kHeaderDefaultFlag]));
    if (header[kHeaderVersion] < kFirstVersionWithFlagBytes) return true;
    return in.Read(e.flags.data(), e.flags.size()) || Truncated(e, in, "the flag bytes after the header");
}

// Lays the stored record over the default record of its id.
bool ReadOrdinaryRecord(Engine& e, int32_t index, const EffectKind& kind, const RecordPrefix& prefix,
                        ScriptBytes& in, Record& r) {
    // A stored record may be shorter than its kind but never shorter than the prefix already read,
    // nor longer than the kind. Only stored minus prefix bytes are read here; the tail keeps the
    // default's values.
    const int32_t stored = prefix[kRecordSize];
    if (stored < kRecordPrefixBytes || stored > kind.size) {
        return Fail(e, Status::kBadRecord, RecordName(index, kind) + ": its size word says " + std::to_string(stored) +
                                               " bytes; a record of this kind holds " +
                                               std::to_string(kRecordPrefixBytes) + " to " + std::to_string(kind.size));
    }
    r = DefaultRecord(kind);
    std::memcpy(r.data(), prefix.data(), kRecordPrefixBytes);
    if (!in.Read(reinterpret_cast<uint8_t*>(r.data()) + kRecordPrefixBytes, stored - kRecordPrefixBytes)) {
        return Truncated(e, in, "record " + std::to_string(index));
    }
    // The size word is rewritten to the full kind size, because after the overlay the record in
    // memory is always complete.
    r[kRecordSize] = kind.size;
    return true;
}

// Reads from the current position without moving pos. On entry outBytes is the output capacity; on
// return it is the number of bytes written.
int Decompress(const ScriptBytes& in, uint32_t packedBytes, uint8_t* out, ucl_uint& outBytes) {
    return ucl_nrv2e_decompress_safe_8(in.data + in.pos, packedBytes, out, &outBytes, nullptr);
}

// Memory follows the data, not the claim: the stream is unpacked into a
// buffer four times larger each round until it either ends, breaks down or
// proves it fills the whole image, so damaged data a few bytes long never
// costs the size it claims. The rounds together cost about a third more than
// the last one.
bool StreamFillsImage(const ScriptBytes& in, uint32_t packedBytes, uint32_t imageBytes) {
    // An image of at most 1 MiB skips the loop and returns true; DecompressImage then checks it
    // directly. For an 8 MiB image the probes are 1 MiB and 4 MiB, and 16 MiB ends the loop. Both
    // probes must overrun their buffer for the result to be true.
    constexpr uint64_t kFirstProbeBytes = 1 << 20;
    for (uint64_t probeBytes = kFirstProbeBytes; probeBytes < imageBytes; probeBytes *= 4) {
        std::vector<uint8_t> probe(probeBytes);
        ucl_uint unpacked = static_cast<ucl_uint>(probeBytes);
        if (Decompress(in, packedBytes, probe.data(), unpacked) != UCL_E_OUTPUT_OVERRUN) return false;
    }
    return true;
}

// pos advances by packedBytes whatever the result; the caller has already checked that many bytes
// remain. Unused trailing packed input is accepted, but the output must be exactly imageBytes.
bool DecompressImage(ScriptBytes& in, uint32_t packedBytes, uint8_t* image, uint32_t imageBytes) {
    ucl_uint unpacked = imageBytes;
    const int rc = Decompress(in, packedBytes, image, unpacked);
    in.pos += packedBytes;
    return (rc == UCL_E_OK || rc == UCL_E_INPUT_NOT_CONSUMED) && unpacked == imageBytes;
}

bool DamagedImage(Engine& e, int32_t index, const EffectKind& kind) {
    return Fail(e, Status::kBadRecord,
                RecordName(index, kind) + ": its compressed image is damaged or does not fill the script's size");
}

// An image record carries an image of the script's size after its words,
// stored raw or NRV2E-compressed. The image is allocated only once the
// script is known to hold it, or a stream that yields it.
bool ReadImageRecord(Engine& e, int32_t index, const EffectKind& kind, const RecordPrefix& prefix, ScriptBytes& in,
                     Record& r) {
    // paramBytes counts the parameter bytes stored after the prefix, up to the full fixed part of
    // an image record.
    const int32_t width = e.header[kHeaderWidth], height = e.header[kHeaderHeight];
    const int32_t paramBytes = prefix[kImageParameterBytesWord];
    if (paramBytes < 0 || paramBytes > kImageRecordBytes - kRecordPrefixBytes) {
        return Fail(e, Status::kBadRecord, RecordName(index, kind) + ": word 3 says " + std::to_string(paramBytes) +
                                               " bytes of parameters; it holds 0 to " +
                                               std::to_string(kImageRecordBytes - kRecordPrefixBytes));
    }
    const uint32_t imageBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    r = DefaultRecord(kind);
    std::memcpy(r.data(), prefix.data(), kRecordPrefixBytes);
    if (!in.Read(reinterpret_cast<uint8_t*>(r.data()) + kRecordPrefixBytes, paramBytes)) {
        return Truncated(e, in, "record " + std::to_string(index));
    }
    // Read after the parameters are copied. If they stop short of this word, the default record's
    // value is used.
    const int32_t packedBytes = r[kPackedLengthWord];
    if (packedBytes < 0) {
        return Fail(e, Status::kBadRecord, RecordName(index, kind) + ": its packed length " +
                                               std::to_string(packedBytes) + " is negative");
    }
    const size_t left = in.size - in.pos;
    // A packed length of zero means the image is stored raw, so the full image size must remain.
    // Otherwise only the packed stream must remain.
    if (packedBytes == 0 ? imageBytes > left : static_cast<size_t>(packedBytes) > left) {
        return Truncated(e, in, "the image of record " + std::to_string(index));
    }
    // The probe runs before the resize, so a damaged stream never causes the full image
    // allocation.
    if (packedBytes != 0 && !StreamFillsImage(in, packedBytes, imageBytes)) return DamagedImage(e, index, kind);
    r.resize(kImageRecordBytes / 4 + imageBytes / 4);
    uint8_t* image = reinterpret_cast<uint8_t*>(r.data()) + kImageRecordBytes;
    const bool ok = packedBytes == 0 ? in.Read(image, imageBytes) : DecompressImage(in, packedBytes, image, imageBytes);
    // The size and parameter words are normalised, so the stored record always describes a full
    // fixed part followed by the image.
    r[kRecordSize] = static_cast<int32_t>(kImageRecordBytes + imageBytes);
    r[kImageParameterBytesWord] = kImageRecordBytes - kRecordPrefixBytes;
    return ok || DamagedImage(e, index, kind);
}

// The images a script carries, together, within the engine's limits: checked
// before each is read, from the size the header gives.
bool HoldsImage(Engine& e, int32_t index, uint64_t heldBytes, uint64_t memoryLimit) {
    // Passes while the running total is within both limits. When both are exceeded, the message
    // names the image limit. With a memory limit of 100 and an image limit of 50, a total of 60
    // reports embedded images against 50. With an image limit of 200, a total of 120 reports the
    // script against 100.
    const uint64_t imageLimit = static_cast<uint64_t>(e.limits.maxImageBytes);
    const int32_t width = e.header[kHeaderWidth], height = e.header[kHeaderHeight];
    if (heldBytes <= std::min(memoryLimit, imageLimit)) return true;
    const bool overImages = heldBytes > imageLimit;
    return Fail(e, Status::kOverLimit,
                "record " + std::to_string(index) + ": its image of " + SizeText(width, height) + " brings the " +
                    (overImages ? "embedded images" : "script") + " to " + std::to_string(heldBytes) +
                    " bytes, more than the limit of " + std::to_string(overImages ? imageLimit : memoryLimit));
}

bool ReadRecords(Engine& e, ScriptBytes& in, uint64_t memoryLimit) {
    const int32_t width = e.header[kHeaderWidth], height = e.header[kHeaderHeight];
    // Computed once in 64 bits, since width * height * 4 can exceed 32 bits.
    const uint64_t imageBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    // Compressed images can expand far beyond the script's own size.
    uint64_t heldBytes = 0;
    for (int32_t i = 0; i < e.header[kHeaderRecordCount]; ++i) {
        RecordPrefix prefix;
        if (!in.Read(prefix.data(), kRecordPrefixBytes)) return Truncated(e, in, "record " + std::to_string(i));
        const EffectKind* kind = FindEffectKind(prefix[kRecordId]);
        if (!kind) {
            return Fail(e, Status::kUnknownEffect, "record " + std::to_string(i) + ": effect id " +
                                                       std::to_string(prefix[kRecordId]) + " does not exist");
        }
        const bool image = CarriesImage(kind->id);
        // The total grows before the record is read, so the limits are checked before any memory
        // is allocated for it. Ordinary records count their kind size too.
        heldBytes += kind->size + (image ? imageBytes : 0);
        if (!HoldsImage(e, i, heldBytes, memoryLimit)) return false;
        Record r;
        const bool ok = image ? ReadImageRecord(e, i, *kind, prefix, in, r) : ReadOrdinaryRecord(e, i, *kind, prefix, in, r);
        if (!ok) return false;
        e.records.push_back(std::move(r));
    }
    return true;
}

// A negative count is a malformed header (kBadHeader); a count above the limit is a limit breach
// (kOverLimit).
bool CheckCount(Engine& e, int32_t count, int32_t limit, const char* what) {
    if (count < 0) return Fail(e, Status::kBadHeader, "the header gives " + std::to_string(count) + " " + what);
    if (count > limit) {
        return Fail(e, Status::kOverLimit, "the script has " + std::to_string(count) + " " + what +
                                               ", more than the limit of " + std::to_string(limit));
    }
    return true;
}

// Checks run in order and stop at the first failure, so only one reason is recorded.
bool HeaderFitsEngine(Engine& e) {
    const ScriptHeader& h = e.header;
    return CheckCount(e, h[kHeaderRecordCount], e.limits.maxRecords, "records") &&
           CheckCount(e, h[kHeaderBufferCount], e.limits.maxLayers, "layer buffers") &&
           CheckImageSize(e, h[kHeaderWidth], h[kHeaderHeight], "the script's");
}

bool LoadScriptBody(Engine& e, ScriptBytes& in, uint64_t memoryLimit) {
    // Both header checks come before anything sized from the header, such as the reserve below.
    if (!ReadScriptHeader(e, in, e.header) || !HeaderFitsEngine(e)) return false;
    // The compression library must be initialised before any image record is decompressed.
    StartCompression();
    e.records.reserve(e.header[kHeaderRecordCount]);
    return ReadFlagBytes(e, in) && ReadRecords(e, in, memoryLimit);
}

}  // namespace

// Always rewinds to byte 0, whatever the earlier position. Header words past the stored header
// size stay zero.
bool ReadScriptHeader(ScriptBytes& in, ScriptHeader& header) {
    header.fill(0);
    in.pos = 0;
    if (!in.Read(header.data(), kMinHeaderBytes) || header[kHeaderMagic] != kScriptMagic) return false;
    const int32_t size = header[kHeaderSize];
    if (size < kMinHeaderBytes || size > kHeaderBytes) return false;
    return in.Read(reinterpret_cast<uint8_t*>(header.data()) + kMinHeaderBytes, size - kMinHeaderBytes);
}

// Repeats the checks in the same order to name the reason. A failed read copies nothing, so a
// buffer shorter than the minimum header leaves the magic zero. The size test therefore comes
// first, so that case reports truncation rather than a wrong magic. When magic and size are valid,
// only the second read can have failed.
bool ReadScriptHeader(Engine& e, ScriptBytes& in, ScriptHeader& header) {
    if (ReadScriptHeader(in, header)) return true;
    if (in.size < kMinHeaderBytes) return Truncated(e, in, "the header");
    if (header[kHeaderMagic] != kScriptMagic) {
        return Fail(e, Status::kBadHeader, "not a VYX script: it does not start with a \"VYS2\" header");
    }
    const int32_t size = header[kHeaderSize];
    if (size < kMinHeaderBytes || size > kHeaderBytes) {
        return Fail(e, Status::kBadHeader, "the header says it is " + std::to_string(size) + " bytes; a header is " +
                                               std::to_string(kMinHeaderBytes) + " to " + std::to_string(kHeaderBytes));
    }
    return Truncated(e, in, "the header");
}

// Uses the engine's own memory limit as the cap.
bool LoadScript(Engine& e, ScriptBytes& in) { return LoadScript(e, in, e.limits.maxMemoryBytes); }

bool LoadScript(Engine& e, ScriptBytes& in, uint64_t memoryLimit) {
    // Clearing first means a failure never leaves the previous script's records. The second
    // clearing drops any records read before the failure.
    ReleaseRecords(e);
    e.header.fill(0);
    if (!LoadScriptBody(e, in, memoryLimit)) {
        ReleaseRecords(e);
        e.header.fill(0);
        return false;
    }
    // Buffers of the script's own geometry stay, so a caller in the ready
    // state may load and run the next script of that size; others no longer
    // match it.
    const int32_t bufferCount = e.header[kHeaderBufferCount] == 0 ? 1 : e.header[kHeaderBufferCount];
    // A header buffer count of zero is treated as one buffer. Buffers are kept only when width,
    // height and count all match.
    if (e.width != e.header[kHeaderWidth] || e.height != e.header[kHeaderHeight] || e.bufferCount != bufferCount) {
        ReleaseBuffers(e);
    }
    e.bufferCount = bufferCount;
    e.width = e.header[kHeaderWidth];
    e.height = e.header[kHeaderHeight];
    // randomMode 1 makes SeedRandom and RandomBelow use the subtractive generator; any other value
    // uses the congruential one.
    e.randomMode = e.header[kHeaderRandomMode];
    return true;
}

void StartCompression() {
    // A function-local static is initialised only once, even with concurrent callers, so ucl_init
    // runs once per process. Its result is not checked.
    static const int started = ucl_init();
    (void)started;
}

bool ReadWholeFile(const char* fileName, std::vector<uint8_t>& content) {
    // The comma expression sets errno to EINVAL and returns false.
    if (!fileName) return errno = EINVAL, false;
    // fclose runs on every return once the file is open.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(fileName, "rb"), std::fclose);
    if (!f) return false;
    // Cleared only after the open succeeds, so a failed open leaves content unchanged.
    content.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) content.insert(content.end(), chunk, chunk + n);
    // fread returns zero both at end of file and on error; ferror tells them apart. On an error,
    // content keeps the chunks read so far.
    return !std::ferror(f.get());
}

}  // namespace vyx
