#include "script_session.h"

#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/loader.h"
#include "engine/effect_kind.h"
#include "engine/vyx.h"
#include "input_files.h"

namespace vyx::tool {
namespace {

constexpr int32_t kLibraryVersion = 0x00322E35;

// The library reads a script in memory without knowing its length, so it is
// given only one that loads within the bytes read.
bool LoadsWithin(const std::vector<uint8_t>& bytes) {
    ScriptBytes in{bytes.data(), bytes.size(), 0};
    return LoadScript(*std::make_unique<Engine>(), in);
}

}  // namespace

bool StartLibrary(std::string& error) {
    if (VYX_GetVersion() != kLibraryVersion) return error = "the VYX library is of another version", false;
    VYX_Initialize();
    return true;
}

bool LoadScriptIntoLibrary(const std::string& path, LoadedScript& script, std::string& error) {
    std::vector<uint8_t> bytes;
    const std::string name = InputName(path);
    if (!ReadInputFile(path, ScriptLimit(), bytes, error)) {
        return error = name + ": cannot read the script (" + error + ")", false;
    }
    ScriptBytes in{bytes.data(), bytes.size(), 0};
    ScriptHeader header{};
    if (!ReadScriptHeader(in, header)) return error = name + ": not a VYX script (no \"VYS2\" header)", false;
    // The tool never reads the script back through the library (ReadMemory),
    // so the bytes need not outlive the load.
    if (!LoadsWithin(bytes) || !VYX_LoadScriptFromMemory(bytes.data())) {
        return error = name + ": corrupt script (bad size, effect id or record, or cut short)", false;
    }
    script.width = header[kHeaderWidth];
    script.height = header[kHeaderHeight];
    script.records = header[kHeaderRecordCount];
    return true;
}

bool SetWorkLimit(const std::string& text, std::string& error) {
    if (text.empty()) return true;
    int64_t limit = 0;
    if (!ParseWorkLimit(text, limit)) {
        return error = "bad --work-limit '" + text + "': expected a count of 1 or more, or none", false;
    }
    VYX_SetWorkLimit(limit);
    return true;
}

bool LastRunWasCut(WorkCut& cut) { return VYX_GetWorkReport(&cut.record, &cut.effectId) != 0; }

std::string WorkCutText(const std::string& file, const WorkCut& cut) {
    const EffectKind* kind = FindEffectKind(cut.effectId);
    const std::string name = kind ? std::string(kind->name) : "unknown effect";
    return file + ": the work limit stopped record " + std::to_string(cut.record) + " (" + name + ", effect " +
           std::to_string(cut.effectId) + ") before it finished";
}

const char* const kRaiseWorkLimit =
    "the image is incomplete; raise the limit with --work-limit N (units of work per run; the default is 2048 per "
    "pixel, at least 2^32) or --work-limit none";

std::string SizeText(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace vyx::tool
