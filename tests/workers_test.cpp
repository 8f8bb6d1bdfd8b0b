// The engine's worker pool: every row handed out exactly once, whatever the
// thread and chunk counts, over many runs of one pool; and the thread count
// taken from VYX_THREADS.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "engine/engine.h"
#include "engine/workers.h"

namespace {

// Each run counts the visits to every row, and any count other than 1 means a row was skipped or
// handed out twice. Row counts below, equal to and above the chunk and thread counts are covered,
// and one pool serves every run for its thread count.
TEST(Workers, EveryRowRunsOnceInEveryRun) {
    for (int32_t threads : {2, 3, 8}) {
        vyx::WorkerPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        for (int32_t rows : {1, 2, 7, 77, 1000}) {
            for (int32_t chunk : {1, 3, 64}) {
                // The counters are atomic because rows in different chunks may be counted from
                // different threads at once.
                std::vector<std::atomic<int>> visits(rows);
                struct Job {
                    std::vector<std::atomic<int>>& visits;
                } job{visits};
                // The callback captures nothing and reaches the counters through the context
                // pointer passed as Run's last argument.
                pool.Run(rows, chunk, [](void* context, int32_t begin, int32_t end) {
                    for (int32_t y = begin; y < end; ++y) ++static_cast<Job*>(context)->visits[y];
                }, &job);
                for (int32_t y = 0; y < rows; ++y) ASSERT_EQ(visits[y].load(), 1) << threads << " threads, row " << y;
            }
        }
    }
}

TEST(Workers, ParallelRowsCoversTheRowsOnTheEnginesThreads) {
    vyx::Engine e;
    e.threads = 3;
    // A threshold of 0 sends even these 50 one-pixel rows to the pool, which the engine is
    // expected to create with its own thread count.
    e.minParallelPixels = 0;
    std::vector<int> seen(50, 0);
    vyx::ParallelRows(e, 50, 1, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) ++seen[y];
    });
    EXPECT_EQ(seen, std::vector<int>(50, 1));
    ASSERT_NE(e.workers, nullptr);
    EXPECT_EQ(e.workers->threads(), 3);
}

TEST(Workers, SmallWorkStaysOnTheCallersThread) {
    vyx::Engine e;
    e.threads = 4;
    int calls = 0;
    // With the engine's default threshold, 10 rows of width 10 are expected to run as one call
    // covering all rows, and no pool is made.
    vyx::ParallelRows(e, 10, 10, [&](int32_t begin, int32_t end) {
        EXPECT_EQ(begin, 0);
        EXPECT_EQ(end, 10);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e.workers, nullptr);
}

TEST(Workers, ThreadCountFollowsTheEnvironment) {
    const char* saved = std::getenv("VYX_THREADS");
    // The value is copied because a later setenv may overwrite the string that getenv returned.
    const std::string keep = saved ? saved : "";
    unsetenv("VYX_THREADS");
    const int32_t cores = vyx::ThreadCountFromEnvironment();
    EXPECT_GE(cores, 1);
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"3", 3}, {"1", 1}, {"1000", vyx::kMaxThreads}, {"0", cores}, {"-2", cores}, {"two", cores}, {"2x", cores}};
    for (auto [text, expected] : cases) {
        setenv("VYX_THREADS", text, 1);
        EXPECT_EQ(vyx::ThreadCountFromEnvironment(), expected) << text;
    }
    if (saved) {
        setenv("VYX_THREADS", keep.c_str(), 1);
    } else {
        unsetenv("VYX_THREADS");
    }
}

}  // namespace
