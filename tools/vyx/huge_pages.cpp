// A photo, its copy and the JPEG coder's whole-image coefficient arrays are
// tens of megabytes each; touched 4 KB page by 4 KB page, their page faults
// cost as much as decoding and encoding themselves. glibc can back large
// allocations with transparent huge pages, but reads its settings only when
// a program starts, so the tool sets them and starts itself again.
#include "huge_pages.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

namespace vyx::tool {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";

struct Tunable {
    const char* name;
    const char* value;
};

constexpr std::array<Tunable, 3> kMallocTunables = {{
    {"glibc.malloc.hugetlb", "1"},
    // Large blocks come from the heap and stay there when freed, so the
    // engine's buffers, released after a photo's script, are reused by the
    // JPEG coder and by the next photo instead of being mapped and faulted in
    // afresh each time.
    {"glibc.malloc.mmap_max", "0"},
    {"glibc.malloc.trim_threshold", "18446744073709551615"},
}};

}  // namespace

void RestartWithHugePageMalloc(char** argv) {
    const char* current = std::getenv(kTunables);
    std::string wanted = current ? current : "";
    bool added = false;
    for (const Tunable& t : kMallocTunables) {
        // Whatever the caller chose for a setting stands.
        if (wanted.find(t.name) != std::string::npos) continue;
        wanted += std::string(wanted.empty() ? "" : ":") + t.name + "=" + t.value;
        added = true;
    }
    if (!added || setenv(kTunables, wanted.c_str(), 1) != 0) return;
    // The kernel names a process after the file it executes: the program's
    // own path keeps the name (ps shows vyx, not exe); /proc/self/exe still
    // works when that path is gone.
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        execv(self, argv);
    }
    execv("/proc/self/exe", argv);
    // No /proc or no exec: carry on with the caller's settings.
    if (current) setenv(kTunables, current, 1);
    else unsetenv(kTunables);
}

}  // namespace vyx::tool
