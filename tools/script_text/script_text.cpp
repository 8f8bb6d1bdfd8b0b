#include "script_text.h"

#include <memory>

#include "engine/loader.h"
#include "script_parser.h"
#include "script_printer.h"
#include "script_writer.h"
#include "text_lexer.h"

namespace vyx::tool {
namespace {

std::string WithLocation(const std::string& name, const text::TextError& err) {
    return name + ":" + (err.line > 0 ? std::to_string(err.line) + ":" : "") + " " + err.message;
}

}  // namespace

bool CompileScriptText(std::string_view text, const std::string& sourceName, const ImageFiles& files,
                       std::vector<uint8_t>& vys, std::string& error) {
    try {
        vys = text::BuildScript(text::ParseScriptText(text), files);
        return true;
    } catch (const text::TextError& err) {
        error = WithLocation(sourceName, err);
        return false;
    }
}

bool DumpScriptText(std::span<const uint8_t> vys, std::string& text, std::string& error) {
    ScriptBytes probe{vys.data(), vys.size(), 0};
    ScriptHeader header;
    if (!ReadScriptHeader(probe, header)) return error = "not a VYX script (no \"VYS2\" header)", false;
    auto e = std::make_unique<Engine>();
    size_t end = 0;
    if (!text::EngineLoads(vys, *e, end)) {
        return error = "the engine does not load this script (bad size, effect id or record, or cut short)", false;
    }
    text = text::PrintScript(vys, *e, end);
    return true;
}

}  // namespace vyx::tool
