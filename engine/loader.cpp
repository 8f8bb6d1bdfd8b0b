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

constexpr int32_t kMagic = 0x32535956;  // "VYS2"
constexpr int32_t kFirstVersionWithFlagBytes = 300;
constexpr int32_t kImageRecordBytes = 56;

enum HeaderWord { kHeaderSize, kMagicWord, kVersion, kRecordCount, kWidth, kHeight, kDefaultFlag,
                  kBufferCount = 23, kRandomMode = 24 };

bool IsImageRecord(int32_t id) { return id == 40 || id == 47; }

bool ReadFlagBytes(const std::array<int32_t, kHeaderBytes / 4>& header, ScriptBytes& in,
                   std::vector<uint8_t>& flags) {
    flags.assign(header[kRecordCount], static_cast<uint8_t>(header[kDefaultFlag]));
    if (header[kVersion] < kFirstVersionWithFlagBytes) return true;
    return in.Read(flags.data(), flags.size());
}

// Lays the stored record over the default record of its id.
bool ReadOrdinaryRecord(const EffectKind& kind, const int32_t (&prefix)[4], ScriptBytes& in, Record& r) {
    const int32_t stored = prefix[0];
    if (stored < 16 || stored > kind.size) return false;
    r = DefaultRecord(kind);
    std::memcpy(r.data(), prefix, 16);
    if (!in.Read(reinterpret_cast<uint8_t*>(r.data()) + 16, stored - 16)) return false;
    r[0] = kind.size;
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
bool ReadImageRecord(const EffectKind& kind, const int32_t (&prefix)[4], ScriptBytes& in,
                     int32_t width, int32_t height, Record& r) {
    const int32_t paramBytes = prefix[3];
    if (paramBytes < 0 || paramBytes > kImageRecordBytes - 16) return false;
    const uint32_t imageBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    r = DefaultRecord(kind);
    std::memcpy(r.data(), prefix, 16);
    if (!in.Read(reinterpret_cast<uint8_t*>(r.data()) + 16, paramBytes)) return false;
    const int32_t packedBytes = r[13];
    if (packedBytes < 0) return false;
    if (packedBytes == 0 ? imageBytes > in.size - in.pos : !StreamMayFill(in, packedBytes, imageBytes)) return false;
    r.resize(kImageRecordBytes / 4 + imageBytes / 4);
    uint8_t* image = reinterpret_cast<uint8_t*>(r.data()) + kImageRecordBytes;
    bool ok = packedBytes == 0 ? in.Read(image, imageBytes) : DecompressImage(in, packedBytes, image, imageBytes);
    r[0] = static_cast<int32_t>(kImageRecordBytes + imageBytes);
    r[3] = kImageRecordBytes - 16;
    return ok;
}

bool ReadRecords(Engine& e, ScriptBytes& in, uint64_t memoryLimit) {
    const int32_t width = e.header[kWidth], height = e.header[kHeight];
    const uint64_t imageBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    // Compressed images can expand far beyond the script's own size.
    uint64_t heldBytes = 0;
    for (int32_t i = 0; i < e.header[kRecordCount]; ++i) {
        int32_t prefix[4];
        if (!in.Read(prefix, sizeof prefix)) return false;
        const EffectKind* kind = FindEffectKind(prefix[1]);
        if (!kind) return false;
        heldBytes += kind->size + (IsImageRecord(kind->id) ? imageBytes : 0);
        if (heldBytes > memoryLimit) return false;
        Record r;
        bool ok = IsImageRecord(kind->id) ? ReadImageRecord(*kind, prefix, in, width, height, r)
                                          : ReadOrdinaryRecord(*kind, prefix, in, r);
        if (!ok) return false;
        e.records.push_back(std::move(r));
    }
    return true;
}

bool HeaderFitsEngine(const std::array<int32_t, kHeaderBytes / 4>& h) {
    return h[kRecordCount] >= 0 && h[kRecordCount] <= kMaxRecords &&
           h[kBufferCount] >= 0 && h[kBufferCount] <= kMaxLayers &&
           IsUsableImageSize(h[kWidth], h[kHeight]);
}

bool LoadScriptBody(Engine& e, ScriptBytes& in, uint64_t memoryLimit) {
    if (!ReadScriptHeader(in, e.header) || !HeaderFitsEngine(e.header)) return false;
    ucl_init();
    e.records.reserve(e.header[kRecordCount]);
    return ReadFlagBytes(e.header, in, e.flags) && ReadRecords(e, in, memoryLimit);
}

}  // namespace

bool ReadScriptHeader(ScriptBytes& in, std::array<int32_t, kHeaderBytes / 4>& header) {
    header.fill(0);
    in.pos = 0;
    if (!in.Read(header.data(), 8) || header[kMagicWord] != kMagic) return false;
    const int32_t size = header[kHeaderSize];
    if (size < 8 || size > kHeaderBytes) return false;
    return in.Read(reinterpret_cast<uint8_t*>(header.data()) + 8, size - 8);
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
    const int32_t bufferCount = e.header[kBufferCount] == 0 ? 1 : e.header[kBufferCount];
    if (e.width != e.header[kWidth] || e.height != e.header[kHeight] || e.bufferCount != bufferCount) {
        ReleaseBuffers(e);
    }
    e.bufferCount = bufferCount;
    e.width = e.header[kWidth];
    e.height = e.header[kHeight];
    e.randomMode = e.header[kRandomMode];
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
