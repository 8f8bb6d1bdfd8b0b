/*
 * Joins parser, writer and printer. Compiling parses the text and builds bytes. Dumping loads the
 * bytes into a fresh engine and prints them. Both catch their thrown error type and return false
 * with a message.
 */
#include "script_text.h"

#include "engine_script.h"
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
    try {
        api::Engine engine;
        // The header is returned separately because the printer needs header-size and version,
        // while the engine supplies each record's words.
        const ScriptHeader header = LoadScriptBytes(engine, vys);
        text = text::PrintScript(vys, header, engine);
        return true;
    } catch (const api::Error& e) {
        // The comma expression stores the message and then returns false.
        return error = e.what(), false;
    }
}

}  // namespace vyx::tool
