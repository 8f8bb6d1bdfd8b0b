// The library's process-wide engine as the tool drives it: started once,
// with one script loaded, and errors that name the file.
#pragma once
#include <cstdint>
#include <string>

namespace vyx::tool {

struct LoadedScript {
    int32_t width = 0;
    int32_t height = 0;
    int32_t records = 0;
};

// Checks the library's version and initialises it.
bool StartLibrary(std::string& error);

// Loads the script at `path` as the engine's effect list.
bool LoadScriptIntoLibrary(const std::string& path, LoadedScript& script, std::string& error);

// Sets the engine's work limit from --work-limit: a count of units per run,
// or "none"; empty keeps the default.
bool SetWorkLimit(const std::string& text, std::string& error);

// Where the work limit cut the last run short, if it did.
struct WorkCut {
    int32_t record = -1;
    int32_t effectId = 0;
};
bool LastRunWasCut(WorkCut& cut);
// "FILE: the work limit stopped record R (NAME, effect ID) before it finished".
std::string WorkCutText(const std::string& file, const WorkCut& cut);
// How to raise the limit, for the end of a warning.
extern const char* const kRaiseWorkLimit;

// "W x H".
std::string SizeText(int64_t width, int64_t height);

}  // namespace vyx::tool
