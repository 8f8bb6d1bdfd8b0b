// What the playground needs besides the engines-as-values calls: the kinds'
// and words' descriptions as JSON, and script text both ways. Results stay in
// one module-wide slot until the next call (the page reads them at once).
#include <emscripten/emscripten.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/effect_words.h"
#include "engine/kinds.h"
#include "engine/vyx.hpp"
#include "tools/script_text/engine_script.h"
#include "tools/script_text/script_printer.h"
#include "tools/script_text/script_text.h"

namespace {

std::vector<uint8_t> result;
std::string error;

void SetResult(std::string_view text) {
    result.assign(text.begin(), text.end());
    result.push_back(0);
}

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += ' ';
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendWord(std::string& out, const vyx::WordInfo& info) {
    out += "{\"word\":" + std::to_string(info.word) + ",\"name\":";
    AppendJsonString(out, info.name);
    out += ",\"meaning\":";
    AppendJsonString(out, info.meaning);
    out += ",\"unit\":";
    AppendJsonString(out, vyx::WordUnitName(info.unit));
    out += ",\"clamp\":";
    AppendJsonString(out, vyx::ClampText(info.clamp));
    out += ",\"fallback\":" + std::to_string(info.fallback);
    out += ",\"read\":" + std::string(info.read ? "true" : "false") + ",\"values\":[";
    for (size_t v = 0; v < info.values.size(); ++v) {
        const int32_t value = info.values[v].value;
        out += (v ? ",{\"value\":" : "{\"value\":") + std::to_string(value) + ",\"name\":";
        AppendJsonString(out, vyx::WordValueName(info, value));
        out += '}';
    }
    out += "]}";
}

void AppendKind(std::string& out, const vyx::EffectKind& kind) {
    const vyx::EffectWords words = vyx::EffectWordTable(kind.id);
    out += "{\"id\":" + std::to_string(kind.id) + ",\"name\":";
    AppendJsonString(out, kind.name);
    out += ",\"family\":";
    AppendJsonString(out, words.family);
    out += ",\"defaults\":[";
    const vyx::Record record = vyx::DefaultRecord(kind);
    for (size_t w = 0; w < record.size(); ++w) out += (w ? "," : "") + std::to_string(record[w]);
    out += "],\"words\":[";
    for (size_t w = 0; w < words.words.size(); ++w) {
        if (w) out += ',';
        AppendWord(out, words.words[w]);
    }
    out += "]}";
}

// Image files named in a text cannot be read in the page: the text must
// carry its images (as the text the page writes does).
bool RefuseImageFile(const std::string& path, vyx::tool::Image&, std::string& why) {
    why = path + ": image files cannot be read here; give the image inside the text (as `vyx dump` writes it)";
    return false;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const uint8_t* vyx_web_result_data() { return result.data(); }
EMSCRIPTEN_KEEPALIVE size_t vyx_web_result_size() { return result.size(); }
EMSCRIPTEN_KEEPALIVE const char* vyx_web_error() { return error.c_str(); }

// Every kind with its default record and words, as a JSON array.
EMSCRIPTEN_KEEPALIVE const char* vyx_web_kinds_json() {
    std::string out = "[";
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        if (const vyx::EffectKind* kind = vyx::FindEffectKind(id)) {
            if (out.size() > 1) out += ',';
            AppendKind(out, *kind);
        }
    }
    SetResult(out + "]");
    return reinterpret_cast<const char*>(result.data());
}

// The range an editor offers for a word on an image of this size; 0 when
// nothing bounds it.
EMSCRIPTEN_KEEPALIVE int vyx_web_word_range(int32_t id, int32_t word, int32_t width, int32_t height,
                                            int32_t* low, int32_t* high) {
    const vyx::WordInfo* info = vyx::FindEffectWord(id, word);
    if (!info) return 0;
    const auto range = vyx::SuggestedRange(*info, width, height);
    if (!range) return 0;
    *low = range->low;
    *high = range->high;
    return 1;
}

// Script text to ".vys" bytes in the result slot; 0 with the reason, which
// starts "NAME:LINE:", in vyx_web_error.
EMSCRIPTEN_KEEPALIVE int vyx_web_compile_text(const char* name, const char* text, size_t size) {
    const vyx::tool::ImageFiles files{"", RefuseImageFile};
    std::vector<uint8_t> vys;
    if (!vyx::tool::CompileScriptText({text, size}, name, files, vys, error)) return 0;
    result = std::move(vys);
    return 1;
}

// The text of a script with `count` words replaced (triples of record, word,
// value), as a zero-ended string in the result slot; 0 with the reason.
EMSCRIPTEN_KEEPALIVE int vyx_web_script_text(const uint8_t* vys, size_t size, const int32_t* edits, int32_t count) {
    try {
        const std::span<const uint8_t> bytes(vys, size);
        vyx::api::Engine engine;
        const vyx::ScriptHeader header = vyx::tool::LoadScriptBytes(engine, bytes);
        for (int32_t k = 0; k < count; ++k) engine.SetWord(edits[3 * k], edits[3 * k + 1], edits[3 * k + 2]);
        SetResult(vyx::tool::text::PrintScript(bytes, header, engine));
        return 1;
    } catch (const vyx::api::Error& e) {
        error = e.what();
        return 0;
    }
}

}  // extern "C"
