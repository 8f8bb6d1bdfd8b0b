// A photo, its copy and the JPEG coder's whole-image coefficient arrays are
// tens of megabytes each; touched 4 KB page by 4 KB page, their page faults
// cost as much as decoding and encoding themselves. glibc can back large
// allocations with transparent huge pages, but reads that setting only when
// a program starts, so the tool sets it and starts itself again.
#include "huge_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vyx::tool {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb";

}  // namespace

void RestartWithHugePageMalloc(char** argv) {
    const char* current = std::getenv(kTunables);
    const std::string tunables = current ? current : "";
    // Whatever the caller chose for this setting (0 included) stands.
    if (tunables.find(kHugePages) != std::string::npos) return;
    const std::string wanted = (tunables.empty() ? "" : tunables + ":") + kHugePages + "=1";
    if (setenv(kTunables, wanted.c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    // No /proc or no exec: carry on with small pages and the caller's setting.
    if (current) setenv(kTunables, current, 1);
    else unsetenv(kTunables);
}

}  // namespace vyx::tool
