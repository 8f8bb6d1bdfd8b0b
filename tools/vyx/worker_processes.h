// Work on many items in worker processes: the library's engine is one per
// process and single-threaded, so parallel work needs processes, not threads.
//
// Each item runs in a process of its own, forked from the caller: it starts
// from exactly the state the caller set up (a loaded script included) and
// nothing one item does to the engine (words that effects clamp and write
// back, generator state) reaches another. So every item's result is the same
// however many processes run at once and in whatever order items finish.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <string>

namespace vyx::tool {

struct ItemResult {
    bool ok = true;
    std::string error;  // why it failed
    // Seconds spent in the item's stages, for callers that measure them.
    std::array<double, 3> seconds{};
    std::string warning;  // done, but cut short by the work limit: this says where
    std::string notice;   // done, with this for the user to hear (a damaged photo used as far as it decoded)
};

// Runs work(i) for every i in 0 .. count - 1, at most `workers` processes at
// once, and calls done(i, result) in this process as items finish. An item
// whose process dies or cannot start is reported as failed. Workers end
// (by SIGTERM) when this process ends, however it ends.
void RunInWorkerProcesses(size_t count, int workers, const std::function<ItemResult(size_t)>& work,
                          const std::function<void(size_t, const ItemResult&)>& done);

}  // namespace vyx::tool
