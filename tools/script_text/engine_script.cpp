/*
 * Loads script bytes into an engine through its C++ wrapper and copies the header the engine
 * reads, byte for byte, into the tool's header word array.
 */
#include "engine_script.h"

#include <cstring>

namespace vyx::tool {

ScriptHeader LoadScriptBytes(api::Engine& engine, std::span<const uint8_t> vys) {
    engine.Load(vys.data(), vys.size());
    const vyx_script_header stored = engine.ReadHeader(vys.data(), vys.size());
    ScriptHeader header;
    static_assert(sizeof header == sizeof stored, "the header is 100 bytes either way");
    std::memcpy(header.data(), &stored, sizeof header);
    return header;
}

}  // namespace vyx::tool
