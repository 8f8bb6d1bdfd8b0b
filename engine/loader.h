// Reading scripts (".vys") from files and from memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine.h"

namespace vyx {

// Bytes of a script with a read position. A script held in the caller's
// memory has no known length; it is read with an unbounded size.
struct ScriptBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;

    bool Read(void* destination, size_t n);
    bool Skip(size_t n);
};

constexpr size_t kUnboundedSize = SIZE_MAX / 2;

// Reads the header into a zeroed 100-byte block; false on a wrong magic,
// a header size outside 8 .. 100, or a short header. The engine's form
// records which.
bool ReadScriptHeader(ScriptBytes& in, ScriptHeader& header);
bool ReadScriptHeader(Engine& e, ScriptBytes& in, ScriptHeader& header);

// Replaces the effect list with the script's records. False, with the
// reason recorded in the engine, when the script is malformed or truncated
// or breaks one of the engine's limits (its records may take at most
// `memoryLimit` bytes, by default the engine's memory limit); the effect
// list is then empty.
bool LoadScript(Engine& e, ScriptBytes& in);
bool LoadScript(Engine& e, ScriptBytes& in, uint64_t memoryLimit);

// Makes the compression library ready, once per process.
void StartCompression();

// The whole content of a file, or false when it cannot be read.
bool ReadWholeFile(const char* fileName, std::vector<uint8_t>& content);

}  // namespace vyx
