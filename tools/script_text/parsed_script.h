// Script text as parsed: the header fields and records it sets, each with
// the line that set it, before any bytes are written.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kinds.h"
#include "engine/script_format.h"

namespace vyx::tool::text {

// Text that gives no version writes scripts that store tileable flags.
constexpr int32_t kDefaultVersion = 301;

struct HeaderField {
    std::string_view keyword;
    int word;
};

// Numeric header fields in the order they are stored and printed.
constexpr HeaderField kHeaderFields[] = {
    {"version", kHeaderVersion},             {"width", kHeaderWidth},
    {"height", kHeaderHeight},               {"default-flag", kHeaderDefaultFlag},
    {"buffers", kHeaderBufferCount},         {"random-mode", kHeaderRandomMode},
};

struct ImageSource {
    enum Kind { kNone, kFile, kData } kind = kNone;
    bool compressed = false;
    std::string path;
    std::vector<uint8_t> data;
    int line = 0;
};

struct RecordText {
    int line = 0;
    const EffectKind* kind = nullptr;
    Record words;                // the record as the engine holds it after loading
    std::vector<int> wordLine;   // line that set each word, 0 for defaults
    std::optional<int32_t> tileable;
    int tileableLine = 0;
    std::optional<int32_t> size;
    int sizeLine = 0;
    std::optional<int32_t> sizeField;
    ImageSource image;
};

struct ScriptText {
    ScriptHeader header{};
    std::array<int, kHeaderWords> fieldLine{};  // line that set each header word
    std::string comment;
    int32_t headerSize = kHeaderBytes;
    std::vector<RecordText> records;
    std::optional<std::vector<uint8_t>> trailing;
};

}  // namespace vyx::tool::text
