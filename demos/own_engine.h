// Engines the windowed demos make for their own threads, set up as the
// process-wide engine sets itself up: the work limit from VYX_WORK_LIMIT, and
// the machine's memory as the only memory bound. A demo moved off the
// process-wide engine so still takes on every script and photo it did.
#pragma once
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <system_error>

#include "engine/vyx.h"

namespace vyxdemos {

struct EngineFree {
    void operator()(vyx_engine* engine) const { vyx_engine_free(engine); }
};
using OwnEngine = std::unique_ptr<vyx_engine, EngineFree>;

// VYX_WORK_LIMIT read as the library reads it: "none" (no limit, -1) or a
// count of 1 or more; anything else, or nothing, is the default (0).
inline int64_t WorkLimitFromEnvironment() {
    const char* text = std::getenv("VYX_WORK_LIMIT");
    if (!text) return 0;
    const std::string_view s(text);
    if (s == "none") return -1;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && value >= 1 ? value : 0;
}

inline int64_t MachineMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0 || pages > INT64_MAX / pageSize) return INT64_MAX;
    return static_cast<int64_t>(pages) * pageSize;
}

// A new engine with the given work limit (as vyx_engine_set_work_limit);
// null when out of memory.
inline OwnEngine NewOwnEngine(int64_t workLimit) {
    OwnEngine engine(vyx_engine_new());
    vyx_limits limits;
    if (!engine || vyx_engine_get_limits(engine.get(), &limits) != VYX_STATUS_OK) return nullptr;
    limits.max_image_bytes = limits.max_memory_bytes = MachineMemoryBytes();
    limits.work_units = workLimit;
    if (vyx_engine_set_limits(engine.get(), &limits) != VYX_STATUS_OK) return nullptr;
    return engine;
}

}  // namespace vyxdemos
