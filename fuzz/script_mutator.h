// A structure-aware mutator for script inputs (layout in script_input.h):
// it takes the option byte, the header, the flag bytes and the records
// apart, changes one of them (a word set to a value near a limit, an id, a
// tileable flag, a record repeated, dropped or swapped, the image size, the
// layer count) and writes the script back, so most mutants still load and
// run their effects. Inputs it cannot take apart get libFuzzer's own byte
// mutations.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/effect_kind.h"

namespace vyxfuzz {

namespace script {

using vyx::CarriesImage;
using vyx::kFirstVersionWithFlagBytes;
using vyx::kImageParameterBytesWord;
using vyx::kImageRecordBytes;
using vyx::kPackedLengthWord;
using vyx::kRecordPrefixBytes;

// The words of a record read before its kind is known.
using RecordPrefix = int32_t[kRecordPrefixBytes / 4];

// One record as stored: its words, then for an image record the image bytes.
struct StoredRecord {
    std::vector<int32_t> words;
    std::vector<uint8_t> image;
};

struct Script {
    uint8_t options = 0;
    vyx::ScriptHeader header{};
    std::vector<uint8_t> flags;
    std::vector<StoredRecord> records;
    std::vector<uint8_t> tail;

    bool HasFlagBytes() const { return header[vyx::kHeaderVersion] >= kFirstVersionWithFlagBytes; }
    bool HasImages() const {
        return std::any_of(records.begin(), records.end(), [](const StoredRecord& r) { return !r.image.empty(); });
    }
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Read(void* out, size_t n) {
        if (n > size_ - pos_) return false;
        if (n > 0) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    size_t Left() const { return size_ - pos_; }
    std::vector<uint8_t> Rest() const { return {data_ + pos_, data_ + size_}; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// The stored words of an image record are its parameters; its image follows,
// raw (width x height pixels) or as a packed stream of word 13's length.
inline bool ReadImageRecord(Reader& in, const RecordPrefix& prefix, uint64_t imageBytes, StoredRecord& r) {
    const int32_t paramBytes = prefix[kImageParameterBytesWord];
    if (paramBytes < 0 || paramBytes > kImageRecordBytes - kRecordPrefixBytes || paramBytes % 4 != 0) return false;
    r.words.assign(std::begin(prefix), std::end(prefix));
    r.words.resize(4 + paramBytes / 4);
    if (!in.Read(r.words.data() + kImageParameterBytesWord + 1, paramBytes)) return false;
    const int32_t packed = r.words.size() > kPackedLengthWord ? r.words[kPackedLengthWord] : 0;
    if (packed < 0) return false;
    const uint64_t bytes = packed == 0 ? imageBytes : static_cast<uint64_t>(packed);
    if (bytes > in.Left()) return false;
    r.image.resize(bytes);
    return in.Read(r.image.data(), r.image.size());
}

inline bool ReadOrdinaryRecord(Reader& in, const RecordPrefix& prefix, const vyx::EffectKind& kind, StoredRecord& r) {
    const int32_t stored = prefix[vyx::kRecordSize];
    if (stored < kRecordPrefixBytes || stored > kind.size || stored % 4 != 0) return false;
    r.words.assign(std::begin(prefix), std::end(prefix));
    r.words.resize(stored / 4);
    return in.Read(r.words.data() + std::size(prefix), stored - kRecordPrefixBytes);
}

// False for anything the mutator will not rebuild byte for byte.
inline bool Parse(const uint8_t* data, size_t size, Script& s) {
    if (size < 1) return false;
    s.options = data[0];
    Reader in(data + 1, size - 1);
    if (!in.Read(s.header.data(), 8) || s.header[vyx::kHeaderMagic] != vyx::kScriptMagic) return false;
    const int32_t headerBytes = s.header[vyx::kHeaderSize];
    if (headerBytes < 16 || headerBytes > vyx::kHeaderBytes || headerBytes % 4 != 0) return false;
    if (!in.Read(s.header.data() + 2, headerBytes - 8)) return false;
    const int32_t count = s.header[vyx::kHeaderRecordCount];
    const int32_t width = s.header[vyx::kHeaderWidth], height = s.header[vyx::kHeaderHeight];
    if (count < 0 || count > vyx::kMaxRecords || width < 1 || height < 1) return false;
    const uint64_t imageBytes = uint64_t(width) * uint64_t(height) * 4;
    if (s.HasFlagBytes()) {
        s.flags.resize(count);
        if (!in.Read(s.flags.data(), s.flags.size())) return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        RecordPrefix prefix;
        if (!in.Read(prefix, sizeof prefix)) return false;
        const vyx::EffectKind* kind = vyx::FindEffectKind(prefix[vyx::kRecordId]);
        if (!kind) return false;
        StoredRecord r;
        const bool ok = CarriesImage(kind->id) ? ReadImageRecord(in, prefix, imageBytes, r)
                                              : ReadOrdinaryRecord(in, prefix, *kind, r);
        if (!ok) return false;
        s.records.push_back(std::move(r));
    }
    s.tail = in.Rest();
    return true;
}

inline void Append(std::vector<uint8_t>& out, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

inline std::vector<uint8_t> Serialise(const Script& s) {
    std::vector<uint8_t> out{s.options};
    Append(out, s.header.data(), static_cast<size_t>(s.header[vyx::kHeaderSize]));
    if (s.HasFlagBytes()) Append(out, s.flags.data(), s.flags.size());
    for (const StoredRecord& r : s.records) {
        Append(out, r.words.data(), r.words.size() * 4);
        Append(out, r.image.data(), r.image.size());
    }
    Append(out, s.tail.data(), s.tail.size());
    return out;
}

using Random = std::minstd_rand;

inline size_t Pick(Random& rng, size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

// Values at the edges effects clamp to or divide by, and counts around the
// drawing budget the fuzz targets run with.
inline int32_t NearLimit(Random& rng, int32_t old) {
    static constexpr int32_t kValues[] = {
        0, 1, -1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 63, 64, 100, 127, 128, 255, 256, 257, 511, 512, 1000, 1023, 1024,
        4095, 4096, 8191, 8192, 32767, 32768, 65535, 65536, 65537, 1 << 20, 1 << 24, INT32_MAX, INT32_MIN,
        INT32_MAX / 2, -256, -32768};
    // Steps wrap around, as a word read from a file may.
    const auto wrapped = [](uint32_t v) { return static_cast<int32_t>(v); };
    switch (Pick(rng, 6)) {
        case 0: return wrapped(static_cast<uint32_t>(old) + 1);
        case 1: return wrapped(static_cast<uint32_t>(old) - 1);
        case 2: return wrapped(static_cast<uint32_t>(old) * 2);
        case 3: return old / 2;
        case 4: return static_cast<int32_t>(rng());
        default: return kValues[Pick(rng, std::size(kValues))];
    }
}

// Words a mutation may set: the enable word and the parameters; an image
// record's packed length stays, or the image would no longer be found.
inline size_t PickWord(Random& rng, const StoredRecord& r) {
    for (;;) {
        const size_t w = vyx::kRecordDisabled + Pick(rng, r.words.size() - vyx::kRecordDisabled);
        if (!(r.image.size() > 0 && (w == kImageParameterBytesWord || w == kPackedLengthWord))) return w;
    }
}

inline void SetWord(Script& s, Random& rng) {
    StoredRecord& r = s.records[Pick(rng, s.records.size())];
    // An ordinary record stored short may grow to its full size first.
    const vyx::EffectKind& kind = *vyx::FindEffectKind(r.words[vyx::kRecordId]);
    if (r.image.empty() && Pick(rng, 4) == 0) {
        const vyx::Record full = vyx::DefaultRecord(kind);
        const size_t old = r.words.size();
        r.words.resize(full.size());
        std::copy(full.begin() + old, full.end(), r.words.begin() + old);
        r.words[vyx::kRecordSize] = kind.size;
    }
    int32_t& word = r.words[PickWord(rng, r)];
    word = NearLimit(rng, word);
}

// Another ordinary kind, with its defaults or with the old words where they fit.
inline void ChangeId(Script& s, Random& rng) {
    StoredRecord& r = s.records[Pick(rng, s.records.size())];
    if (!r.image.empty()) return;
    const vyx::EffectKind* kind = nullptr;
    while (!kind || CarriesImage(kind->id)) kind = vyx::FindEffectKind(1 + static_cast<int32_t>(Pick(rng, vyx::kEffectCount)));
    vyx::Record words = vyx::DefaultRecord(*kind);
    if (Pick(rng, 2) == 0) {
        const size_t shared = std::min(words.size(), r.words.size());
        for (size_t w = vyx::kFirstParameterWord; w < shared; ++w) words[w] = r.words[w];
    }
    r.words = std::move(words);
}

inline void ToggleFlag(Script& s, Random& rng) {
    if (s.HasFlagBytes() && !s.flags.empty()) {
        uint8_t& f = s.flags[Pick(rng, s.flags.size())];
        f = f ? 0 : 1;
    } else {
        s.header[vyx::kHeaderDefaultFlag] = s.header[vyx::kHeaderDefaultFlag] ? 0 : 1;
    }
}

inline void SyncCount(Script& s) { s.header[vyx::kHeaderRecordCount] = static_cast<int32_t>(s.records.size()); }

// Repeats, drops or swaps records, their flag bytes along.
inline void Rearrange(Script& s, Random& rng) {
    const size_t i = Pick(rng, s.records.size()), j = Pick(rng, s.records.size());
    const bool flags = s.HasFlagBytes();
    switch (Pick(rng, 3)) {
        case 0:
            if (s.records.size() >= 64) return;
            s.records.insert(s.records.begin() + j, s.records[i]);
            if (flags) s.flags.insert(s.flags.begin() + j, s.flags[i]);
            break;
        case 1:
            s.records.erase(s.records.begin() + i);
            if (flags) s.flags.erase(s.flags.begin() + i);
            break;
        default:
            std::swap(s.records[i], s.records[j]);
            if (flags) std::swap(s.flags[i], s.flags[j]);
    }
    SyncCount(s);
}

// A new record of a random ordinary kind with its default words.
inline void AddRecord(Script& s, Random& rng) {
    if (s.records.size() >= 64) return;
    const vyx::EffectKind* kind = nullptr;
    while (!kind || CarriesImage(kind->id)) kind = vyx::FindEffectKind(1 + static_cast<int32_t>(Pick(rng, vyx::kEffectCount)));
    const size_t at = s.records.empty() ? 0 : Pick(rng, s.records.size() + 1);
    s.records.insert(s.records.begin() + at, StoredRecord{vyx::DefaultRecord(*kind), {}});
    if (s.HasFlagBytes()) s.flags.insert(s.flags.begin() + at, static_cast<uint8_t>(Pick(rng, 2)));
    SyncCount(s);
}

// The image size, layer count, generator and format version. Scripts with
// embedded images keep their size, which the images' bytes follow.
inline void ChangeHeader(Script& s, Random& rng) {
    static constexpr int32_t kSides[] = {1, 2, 3, 4, 5, 7, 8, 16, 17, 31, 64, 100, 127, 128, 255, 256};
    s.header[vyx::kHeaderSize] = vyx::kHeaderBytes;
    switch (Pick(rng, 4)) {
        case 0:
            if (s.HasImages()) return;
            s.header[Pick(rng, 2) ? vyx::kHeaderWidth : vyx::kHeaderHeight] = kSides[Pick(rng, std::size(kSides))];
            break;
        case 1: s.header[vyx::kHeaderBufferCount] = static_cast<int32_t>(Pick(rng, 6)); break;
        case 2: s.header[vyx::kHeaderRandomMode] ^= 1; break;
        default: {
            const bool hadFlags = s.HasFlagBytes();
            s.header[vyx::kHeaderVersion] = hadFlags ? kFirstVersionWithFlagBytes - 1 : kFirstVersionWithFlagBytes + 1;
            if (!hadFlags) s.flags.assign(s.records.size(), static_cast<uint8_t>(s.header[vyx::kHeaderDefaultFlag]));
        }
    }
}

inline void Mutate(Script& s, Random& rng) {
    switch (Pick(rng, 12)) {
        case 0: ChangeId(s, rng); break;
        case 1: ToggleFlag(s, rng); break;
        case 2: Rearrange(s, rng); break;
        case 3: AddRecord(s, rng); break;
        case 4: ChangeHeader(s, rng); break;
        case 5: s.options = static_cast<uint8_t>(rng()); break;
        default: SetWord(s, rng);
    }
}

// Records of the second script spliced after a cut in the first's.
inline void Splice(Script& a, const Script& b, Random& rng) {
    const size_t cut = Pick(rng, a.records.size() + 1);
    a.records.resize(cut);
    if (a.HasFlagBytes()) a.flags.resize(cut);
    const uint64_t imageBytes = uint64_t(a.header[vyx::kHeaderWidth]) * uint64_t(a.header[vyx::kHeaderHeight]) * 4;
    for (size_t i = Pick(rng, b.records.size() + 1); i < b.records.size() && a.records.size() < 64; ++i) {
        const StoredRecord& r = b.records[i];
        // A raw image of another size would not fit this script's.
        if (!r.image.empty() && r.words.size() <= kPackedLengthWord && r.image.size() != imageBytes) continue;
        a.records.push_back(r);
        if (a.HasFlagBytes()) a.flags.push_back(b.HasFlagBytes() ? b.flags[i] : uint8_t(b.header[vyx::kHeaderDefaultFlag]));
    }
    SyncCount(a);
}

}  // namespace script

// The target's custom mutator: a structured change most of the time, bytes
// changed by `fallback` (libFuzzer's own mutations) otherwise.
template <typename Fallback>
size_t MutateScriptInput(uint8_t* data, size_t size, size_t maxSize, unsigned int seed, Fallback fallback) {
    script::Random rng(seed);
    script::Script s;
    if (script::Pick(rng, 5) == 0 || !script::Parse(data, size, s)) return fallback(data, size, maxSize);
    const int changes = 1 + static_cast<int>(script::Pick(rng, 3));
    for (int i = 0; i < changes; ++i) {
        if (s.records.empty()) {
            script::AddRecord(s, rng);
        } else {
            script::Mutate(s, rng);
        }
    }
    const std::vector<uint8_t> out = script::Serialise(s);
    if (out.size() > maxSize) return fallback(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

inline size_t CrossOverScriptInputs(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                    uint8_t* out, size_t maxOutSize, unsigned int seed) {
    script::Random rng(seed);
    script::Script a, b;
    if (!script::Parse(data1, size1, a) || !script::Parse(data2, size2, b)) return 0;
    script::Splice(a, b, rng);
    const std::vector<uint8_t> bytes = script::Serialise(a);
    if (bytes.size() > maxOutSize) return 0;
    std::memcpy(out, bytes.data(), bytes.size());
    return bytes.size();
}

}  // namespace vyxfuzz
