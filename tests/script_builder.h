// Builds ".vys" script bytes for tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vyxtest {

class ScriptBuilder {
public:
    // A header of 92, 96 or 100 bytes; fields beyond the size are not stored.
    ScriptBuilder(int32_t headerSize, int32_t version, int32_t width, int32_t height)
        : headerSize_(headerSize), version_(version), width_(width), height_(height) {}

    ScriptBuilder& defaultFlag(int32_t v) { defaultFlag_ = v; return *this; }
    ScriptBuilder& bufferCount(int32_t v) { bufferCount_ = v; return *this; }
    ScriptBuilder& randomMode(int32_t v) { randomMode_ = v; return *this; }
    ScriptBuilder& recordCount(int32_t v) { recordCount_ = v; return *this; }

    // An ordinary record: size, id, disabled flag, then the given words 3 ...
    ScriptBuilder& record(int32_t id, std::vector<int32_t> words, uint8_t tileable = 1, int32_t size = -1) {
        std::vector<int32_t> r{size < 0 ? static_cast<int32_t>(12 + 4 * words.size()) : size, id, 0};
        r.insert(r.end(), words.begin(), words.end());
        records_.push_back(Bytes(r));
        flags_.push_back(tileable);
        return *this;
    }

    // An image record (id 40 or 47) with ten parameter words after word 3;
    // `stored` is the raw image or a compressed stream of `packed` bytes.
    ScriptBuilder& imageRecord(int32_t id, std::vector<int32_t> words10, const std::vector<uint8_t>& stored,
                               bool compressed, uint8_t tileable = 1) {
        std::vector<int32_t> r{0, id, 0, 40};
        words10.resize(10);
        words10[9] = compressed ? static_cast<int32_t>(stored.size()) : 0;  // word 13
        r.insert(r.end(), words10.begin(), words10.end());
        std::vector<uint8_t> bytes = Bytes(r);
        bytes.insert(bytes.end(), stored.begin(), stored.end());
        records_.push_back(bytes);
        flags_.push_back(tileable);
        return *this;
    }

    std::vector<uint8_t> bytes() const {
        std::vector<int32_t> h(25, 0);
        h[0] = headerSize_;
        std::memcpy(&h[1], "VYS2", 4);
        h[2] = version_;
        h[3] = recordCount_.value_or(static_cast<int32_t>(records_.size()));
        h[4] = width_;
        h[5] = height_;
        h[6] = defaultFlag_;
        std::strncpy(reinterpret_cast<char*>(&h[7]), "test script", 63);
        h[23] = bufferCount_;
        h[24] = randomMode_;
        std::vector<uint8_t> out = Bytes(h);
        out.resize(headerSize_);
        if (version_ >= 300) out.insert(out.end(), flags_.begin(), flags_.end());
        for (const auto& r : records_) out.insert(out.end(), r.begin(), r.end());
        return out;
    }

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
