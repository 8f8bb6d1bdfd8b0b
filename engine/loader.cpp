#include "loader.h"

#include <ucl/ucl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "effect_kind.h"

namespace vyx {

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

bool ReadFlagBytes(const ScriptHeader& header, ScriptBytes& in,
                   std::vector<uint8_t>& flags) {
    flags.assign(header[kHeaderRecordCount], static_cast<uint8_t>(header[kHeaderDefaultFlag]));
    if (header[kHeaderVersion] < kFirstVersionWithFlagBytes) return true;
    return in.Read(flags.data(), flags.size());
}

// Lays the stored record over the default record of its id.
bool ReadOrdinaryRecord(const EffectKind& kind, const RecordPrefix& prefix, ScriptBytes& in, Record& r) {
    const int32_t stored = prefix[kRecordSize];
    if (stored < kRecordPrefixBytes || stored > kind.size) return false;
    r = DefaultRecord(kind);
    std::memcpy(r.data(), prefix.data(), kRecordPrefixBytes);
    if (!in.Read(reinterpret_cast<uint8_t*>(r.data()) + kRecordPrefixBytes, stored - kRecordPrefixBytes)) return false;
    r[kRecordSize] = kind.size;
    return true;
}

bool DecompressImage(ScriptBytes& in, uint32_t packedBytes, uint8_t* image, uint32_t imageBytes) {
    if (packedBytes > in.size - in.pos) return false;
    ucl_uint unpacked = imageBytes;
    int rc = ucl_nrv2e_decompress_safe_8(in.data + in.pos, packedBytes, image, &unpacked, nullptr);
    in.pos += packedBytes;
    return (rc == UCL_E_OK || rc == UCL_E_INPUT_NOT_CONSUMED) && unpacked == imageBytes;
}

// A stream that breaks down, or ends, within its first megabyte is refused
// before the image is allocated: a few hostile bytes in a script of a huge
// size must not cost gigabytes.
bool StreamMayFill(const ScriptBytes& in, uint32_t packedBytes, uint32_t imageBytes) {
    constexpr ucl_uint kProbeBytes = 1 << 20;
    if (packedBytes > in.size - in.pos) return false;
    if (imageBytes <= kProbeBytes) return true;
    std::vector<uint8_t> probe(kProbeBytes);
    ucl_uint unpacked = kProbeBytes;
    return ucl_nrv2e_decompress_safe_8(in.data + in.pos, packedBytes, probe.data(), &unpacked, nullptr) ==
           UCL_E_OUTPUT_OVERRUN;
}

// An image record carries an image of the script's size after its words,
// stored raw or NRV2E-compressed. The image is allocated only once the
// script is known to hold it, or a stream that may yield it.
bool ReadImageRecord(const EffectKind& kind, const RecordPrefix& prefix, ScriptBytes& in,
                     int32_t width, int32_t height, Record& r) {
    const int32_t paramBytes = prefix[kImageParameterBytesWord];
    if (paramBytes < 0 || paramBytes > kImageRecordBytes - kRecordPrefixBytes) return false;
    const uint32_t imageBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    r = DefaultRecord(kind);
    std::memcpy(r.data(), prefix.data(), kRecordPrefixBytes);
    if (!in.Read(reinterpret_cast<uint8_t*>(r.data()) + kRecordPrefixBytes, paramBytes)) return false;
    const int32_t packedBytes = r[kPackedLengthWord];
    if (packedBytes < 0) return false;
    if (packedBytes == 0 ? imageBytes > in.size - in.pos : !StreamMayFill(in, packedBytes, imageBytes)) return false;
    r.resize(kImageRecordBytes / 4 + imageBytes / 4);
    uint8_t* image = reinterpret_cast<uint8_t*>(r.data()) + kImageRecordBytes;
    bool ok = packedBytes == 0 ? in.Read(image, imageBytes) : DecompressImage(in, packedBytes, image, imageBytes);
    r[kRecordSize] = static_cast<int32_t>(kImageRecordBytes + imageBytes);
    r[kImageParameterBytesWord] = kImageRecordBytes - kRecordPrefixBytes;
    return ok;
}

bool ReadRecords(Engine& e, ScriptBytes& in, uint64_t memoryLimit) {
    const int32_t width = e.header[kHeaderWidth], height = e.header[kHeaderHeight];
    const uint64_t imageBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    // Compressed images can expand far beyond the script's own size.
    uint64_t heldBytes = 0;
    for (int32_t i = 0; i < e.header[kHeaderRecordCount]; ++i) {
        RecordPrefix prefix;
        if (!in.Read(prefix.data(), kRecordPrefixBytes)) return false;
        const EffectKind* kind = FindEffectKind(prefix[kRecordId]);
        if (!kind) return false;
        heldBytes += kind->size + (CarriesImage(kind->id) ? imageBytes : 0);
        if (heldBytes > memoryLimit) return false;
        Record r;
        bool ok = CarriesImage(kind->id) ? ReadImageRecord(*kind, prefix, in, width, height, r)
                                          : ReadOrdinaryRecord(*kind, prefix, in, r);
        if (!ok) return false;
        e.records.push_back(std::move(r));
    }
    return true;
}

bool HeaderFitsEngine(const ScriptHeader& h) {
    return h[kHeaderRecordCount] >= 0 && h[kHeaderRecordCount] <= kMaxRecords &&
           h[kHeaderBufferCount] >= 0 && h[kHeaderBufferCount] <= kMaxLayers &&
           IsUsableImageSize(h[kHeaderWidth], h[kHeaderHeight]);
}

bool LoadScriptBody(Engine& e, ScriptBytes& in, uint64_t memoryLimit) {
    if (!ReadScriptHeader(in, e.header) || !HeaderFitsEngine(e.header)) return false;
    ucl_init();
    e.records.reserve(e.header[kHeaderRecordCount]);
    return ReadFlagBytes(e.header, in, e.flags) && ReadRecords(e, in, memoryLimit);
}

}  // namespace

bool ReadScriptHeader(ScriptBytes& in, ScriptHeader& header) {
    header.fill(0);
    in.pos = 0;
    if (!in.Read(header.data(), kMinHeaderBytes) || header[kHeaderMagic] != kScriptMagic) return false;
    const int32_t size = header[kHeaderSize];
    if (size < kMinHeaderBytes || size > kHeaderBytes) return false;
    return in.Read(reinterpret_cast<uint8_t*>(header.data()) + kMinHeaderBytes, size - kMinHeaderBytes);
}

bool LoadScript(Engine& e, ScriptBytes& in, uint64_t memoryLimit) {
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
    if (e.width != e.header[kHeaderWidth] || e.height != e.header[kHeaderHeight] || e.bufferCount != bufferCount) {
        ReleaseBuffers(e);
    }
    e.bufferCount = bufferCount;
    e.width = e.header[kHeaderWidth];
    e.height = e.header[kHeaderHeight];
    e.randomMode = e.header[kHeaderRandomMode];
    return true;
}

bool ReadWholeFile(const char* fileName, std::vector<uint8_t>& content) {
    if (!fileName) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(fileName, "rb"), std::fclose);
    if (!f) return false;
    content.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) content.insert(content.end(), chunk, chunk + n);
    return !std::ferror(f.get());
}

}  // namespace vyx
