// Work on many items by several processes: the library's engine is one per
// process and single-threaded, so parallel work needs processes, not threads.
// The workers are forked from the caller and inherit everything it set up
// (a loaded script included); each takes the next unclaimed item until none
// is left. Results come back to the caller, which alone reports them.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace vyx::tool {

struct ItemResult {
    bool ok = true;
    std::string error;  // why it failed
};

// Runs work(i) for every i in 0 .. count - 1 in `workers` processes (in this
// process itself when workers is 1) and calls done(i, result) here, in the
// order items finish. An item whose worker dies is reported as failed.
void RunInWorkerProcesses(size_t count, int workers, const std::function<ItemResult(size_t)>& work,
                          const std::function<void(size_t, const ItemResult&)>& done);

}  // namespace vyx::tool
