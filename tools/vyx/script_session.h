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

// "W x H".
std::string SizeText(int64_t width, int64_t height);

}  // namespace vyx::tool
