// The script a command runs, loaded into an engine of its own, with errors
// that name the file.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/vyx.hpp"

namespace vyx::tool {

struct LoadedScript {
    std::optional<api::Engine> engine;
    int32_t width = 0;
    int32_t height = 0;
    int32_t records = 0;
};

// Checks the library's version.
bool StartLibrary(std::string& error);

// Reads --work-limit: a count of units per run, or "none" (negative). Empty
// takes VYX_WORK_LIMIT from the environment, as programs that only link the
// library do, and else the default (0).
bool ReadWorkLimit(const std::string& text, int64_t& limit, std::string& error);

// Reads --max-memory: bytes with an optional K, M or G (powers of 1024), or
// "none" for the machine's memory; empty is the engine's default, 2 GiB.
bool ReadMemoryLimit(const std::string& text, int64_t& bytes, std::string& error);

// Loads the script at `path` into a new engine whose runs may do `workLimit`
// units of work and take `memoryLimit` bytes for the script and its buffers.
bool LoadScriptToRun(const std::string& path, int64_t workLimit, int64_t memoryLimit, LoadedScript& script,
                     std::string& error);
// "FILE: the engine's reason".
std::string ScriptError(const std::string& file, const api::Error& error);
// ScriptError for a script read from `path` (- for standard input) that did
// not load; script text is told how to compile.
std::string LoadFailure(const std::string& path, std::span<const uint8_t> bytes, const api::Error& error);

// Where the work limit cut the last run short.
using WorkCut = api::WorkCut;
// "FILE: the work limit stopped record R (NAME, effect ID) before it finished".
std::string WorkCutText(const std::string& file, const WorkCut& cut);
// How to raise the limit, for the end of a warning.
extern const char* const kRaiseWorkLimit;

// "W x H".
std::string SizeText(int64_t width, int64_t height);

}  // namespace vyx::tool
