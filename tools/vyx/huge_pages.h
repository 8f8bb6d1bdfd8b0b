#pragma once

namespace vyx::tool {

// Restarts the tool once with glibc's malloc asking for transparent huge
// pages; returns only if the tool runs so already or cannot restart.
void RestartWithHugePageMalloc(char** argv);

}  // namespace vyx::tool
