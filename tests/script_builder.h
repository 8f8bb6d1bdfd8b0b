// Builds ".vys" script bytes for tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/script_format.h"

namespace vyxtest {

// Collects header values and finished record bytes; bytes() then writes the header cut to
// headerSize_, one tileable byte per record only when the version is at least
// kFirstVersionWithFlagBytes, and then the records in the order they were added.
class ScriptBuilder {
public:
    // A header of 92, 96 or 100 bytes; fields beyond the size are not stored.
    ScriptBuilder(int32_t headerSize, int32_t version, int32_t width, int32_t height)
        : headerSize_(headerSize), version_(version), width_(width), height_(height) {}

    ScriptBuilder& defaultFlag(int32_t v) { defaultFlag_ = v; return *this; }
    ScriptBuilder& bufferCount(int32_t v) { bufferCount_ = v; return *this; }
    ScriptBuilder& randomMode(int32_t v) { randomMode_ = v; return *this; }
    // Set only when a test needs the header's record count to differ from the number of records
    // actually added.
    ScriptBuilder& recordCount(int32_t v) { recordCount_ = v; return *this; }

    // An ordinary record: size, id, disabled flag, then the given words 3 ...
    ScriptBuilder& record(int32_t id, std::vector<int32_t> words, uint8_t tileable = 1, int32_t size = -1) {
        // A negative size stores the length implied by the words, 4 * (kFirstParameterWord +
        // words.size()); any other size is written as given, even when it disagrees with the words
        // that follow.
        std::vector<int32_t> r{size < 0 ? static_cast<int32_t>(4 * (vyx::kFirstParameterWord + words.size())) : size,
                               id, 0};
        r.insert(r.end(), words.begin(), words.end());
        records_.push_back(Bytes(r));
        // records_ and flags_ grow together, so each flag byte lines up with its record by index.
        flags_.push_back(tileable);
        return *this;
    }

    // An image record (id 40 or 47) with all its parameter words after word
    // 3; `stored` is the raw image or a compressed stream.
    ScriptBuilder& imageRecord(int32_t id, std::vector<int32_t> words10, const std::vector<uint8_t>& stored,
                               bool compressed, uint8_t tileable = 1) {
        constexpr int32_t kParameterBytes = vyx::kImageRecordBytes - vyx::kRecordPrefixBytes;
        // Word 0 is left 0 and word 3 holds the parameter byte count, so words10 starts at word 4.
        std::vector<int32_t> r{0, id, 0, kParameterBytes};
        r.insert(r.end(), words10.begin(), words10.end());
        // Pads with zero words, or cuts extra ones, so the fixed part is exactly kImageRecordBytes
        // long before the image follows.
        r.resize(vyx::kImageRecordBytes / 4);
        r[vyx::kPackedLengthWord] = compressed ? static_cast<int32_t>(stored.size()) : 0;
        std::vector<uint8_t> bytes = Bytes(r);
        bytes.insert(bytes.end(), stored.begin(), stored.end());
        records_.push_back(bytes);
        flags_.push_back(tileable);
        return *this;
    }

    std::vector<uint8_t> bytes() const {
        // The header is built at full width and then cut to headerSize_, so fields placed past
        // that size are dropped and a larger size is padded with zero bytes.
        std::vector<int32_t> h(vyx::kHeaderWords, 0);
        h[vyx::kHeaderSize] = headerSize_;
        std::memcpy(&h[vyx::kHeaderMagic], "VYS2", 4);
        h[vyx::kHeaderVersion] = version_;
        h[vyx::kHeaderRecordCount] = recordCount_.value_or(static_cast<int32_t>(records_.size()));
        h[vyx::kHeaderWidth] = width_;
        h[vyx::kHeaderHeight] = height_;
        h[vyx::kHeaderDefaultFlag] = defaultFlag_;
        // The zeroed vector and the limit of kCommentBytes - 1 keep the comment's last byte zero.
        std::strncpy(reinterpret_cast<char*>(&h[vyx::kHeaderComment]), "test script", vyx::kCommentBytes - 1);
        h[vyx::kHeaderBufferCount] = bufferCount_;
        h[vyx::kHeaderRandomMode] = randomMode_;
        std::vector<uint8_t> out = Bytes(h);
        out.resize(headerSize_);
        if (version_ >= vyx::kFirstVersionWithFlagBytes) out.insert(out.end(), flags_.begin(), flags_.end());
        for (const auto& r : records_) out.insert(out.end(), r.begin(), r.end());
        return out;
    }

    // Copies the words in host byte order.
    static std::vector<uint8_t> Bytes(const std::vector<int32_t>& words) {
        std::vector<uint8_t> b(words.size() * 4);
        std::memcpy(b.data(), words.data(), b.size());
        return b;
    }

private:
    int32_t headerSize_, version_, width_, height_;
    int32_t defaultFlag_ = 0, bufferCount_ = 0, randomMode_ = 0;
    std::optional<int32_t> recordCount_;
    std::vector<std::vector<uint8_t>> records_;
    std::vector<uint8_t> flags_;
};

}  // namespace vyxtest
