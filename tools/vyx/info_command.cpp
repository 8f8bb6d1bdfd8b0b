// vyx info: what a script holds, read without running it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "commands.h"
#include "engine/engine.h"
#include "engine/loader.h"
#include "engine/effect_kind.h"
#include "script_session.h"
#include "word_names.h"

namespace vyx::tool {
namespace {

constexpr int32_t kPackedLengthWord = 13;

enum HeaderWord {
    kSize = 0,
    kVersion = 2,
    kRecords = 3,
    kWidth = 4,
    kHeight = 5,
    kDefaultFlag = 6,
    kBuffers = 23,
    kRandomMode = 24
};

std::string Comment(const std::array<int32_t, kHeaderBytes / 4>& header) {
    char text[65] = {};
    std::memcpy(text, reinterpret_cast<const char*>(header.data()) + 28, 64);
    std::string shown;
    for (const unsigned char c : std::string(text)) {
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

void PrintHeader(const std::string& path, size_t fileBytes, const Engine& e) {
    const auto& h = e.header;
    std::printf("file          %s (%zu bytes)\n", path.c_str(), fileBytes);
    std::printf("header size   %d\n", h[kSize]);
    std::printf("version       %d%s\n", h[kVersion], h[kVersion] < 300 ? " (no tileable flags stored)" : "");
    std::printf("size          %s\n", SizeText(h[kWidth], h[kHeight]).c_str());
    std::printf("records       %d\n", h[kRecords]);
    std::printf("default flag  %d\n", h[kDefaultFlag]);
    std::printf("comment       %s\n", Comment(h).c_str());
    std::printf("buffers       %d%s\n", h[kBuffers], h[kBuffers] == 0 ? " (1 layer buffer)" : "");
    std::printf("random mode   %d (generator %s)\n", h[kRandomMode], h[kRandomMode] == 1 ? "A" : "B");
}

void PrintRecord(const Engine& e, size_t index) {
    const Record& r = e.records[index];
    const EffectKind& kind = *FindEffectKind(r[1]);
    const bool carriesImage = kind.id == 40 || kind.id == 47;
    std::printf("\nrecord %zu: id %d %s%s%s\n", index, kind.id, std::string(kind.name).c_str(),
                e.flags[index] ? " tileable" : "", r[2] ? " disabled" : "");
    const int32_t words = kind.size / 4;
    for (int32_t w = carriesImage ? 4 : 3; w < words; ++w) {
        if (carriesImage && w == kPackedLengthWord) continue;
        const int32_t fallback = kind.defaults[w - 3];
        if (r[w] == fallback) continue;
        std::printf("  %s = %s (default %s)\n", WordLabel(kind.id, w).c_str(), WordValueText(kind.id, w, r[w]).c_str(),
                    WordValueText(kind.id, w, fallback, false).c_str());
    }
    if (carriesImage) {
        const int32_t packed = r[kPackedLengthWord];
        const std::string stored =
            packed ? "compressed to " + std::to_string(static_cast<uint32_t>(packed)) + " bytes" : "stored raw";
        std::printf("  embedded image %s, %s\n", SizeText(e.header[kWidth], e.header[kHeight]).c_str(), stored.c_str());
    }
}

}  // namespace

int RunInfo(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path.c_str(), bytes)) {
        return Fail("info", path + ": cannot read the script (" + std::strerror(errno) + ")", kExitFailed);
    }
    ScriptBytes probe{bytes.data(), bytes.size(), 0};
    std::array<int32_t, kHeaderBytes / 4> header{};
    if (!ReadScriptHeader(probe, header))
        return Fail("info", path + ": not a VYX script (no \"VYS2\" header)", kExitFailed);
    auto e = std::make_unique<Engine>();
    ScriptBytes in{bytes.data(), bytes.size(), 0};
    if (!LoadScript(*e, in)) {
        return Fail("info", path + ": corrupt script (bad size, effect id or record, or cut short)", kExitFailed);
    }
    PrintHeader(path, bytes.size(), *e);
    for (size_t i = 0; i < e->records.size(); ++i) PrintRecord(*e, i);
    return std::fflush(stdout) == 0 ? kExitOk : Fail("info", "cannot write to standard output", kExitFailed);
}

}  // namespace vyx::tool
