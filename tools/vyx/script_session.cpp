#include "script_session.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "engine/loader.h"
#include "engine/vyx.h"

namespace vyx::tool {
namespace {

constexpr int32_t kLibraryVersion = 0x00322E35;

}  // namespace

bool StartLibrary(std::string& error) {
    if (VYX_GetVersion() != kLibraryVersion) return error = "the VYX library is of another version", false;
    VYX_Initialize();
    return true;
}

bool LoadScriptIntoLibrary(const std::string& path, LoadedScript& script, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path.c_str(), bytes)) {
        return error = path + ": cannot read the script (" + std::strerror(errno) + ")", false;
    }
    ScriptBytes in{bytes.data(), bytes.size(), 0};
    std::array<int32_t, kHeaderBytes / 4> header{};
    if (!ReadScriptHeader(in, header)) return error = path + ": not a VYX script (no \"VYS2\" header)", false;
    if (!VYX_LoadScriptFromFile(path.c_str())) {
        return error = path + ": corrupt script (bad size, effect id or record, or cut short)", false;
    }
    script.width = header[4];
    script.height = header[5];
    script.records = header[3];
    return true;
}

std::string SizeText(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace vyx::tool
