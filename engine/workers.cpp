/*
 * Runs the engine's worker pool and its whole-image copies and clears. Run publishes a job under
 * the mutex and bumps generation_; each worker sees the new generation, then it and the calling
 * thread pull chunks from next_ until count_ is reached. Each worker lowers busy_ when it runs out
 * of chunks, and Run returns once busy_ reaches zero, rethrowing any stored failure. WorkersFor
 * picks the thread count once per engine, and builds or replaces the pool. It returns null when
 * the work or the thread count is too small.
 */
#include "workers.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "engine.h"

namespace vyx {

int32_t ThreadCountFromEnvironment() {
    if (const char* text = std::getenv("VYX_THREADS")) {
        char* end = nullptr;
        const long count = std::strtol(text, &end, 10);
        // The whole text must parse as a number: "8x" or "" fall through to the core count, and
        // "200" is clamped to 64.
        if (end != text && *end == '\0' && count >= 1) return static_cast<int32_t>(std::min<long>(count, kMaxThreads));
    }
    cpu_set_t cpus;
    int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    // When affinity fails or reports nothing, hardware_concurrency is used; it may be 0, which the
    // clamp lifts to 1.
    if (cores < 1) cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp<int32_t>(cores, 1, kMaxThreads);
}

WorkerPool::WorkerPool(int32_t threads) : owner_(getpid()), wanted_(threads) {
    // A thread the system will not start (a limit on threads or memory)
    // leaves the pool smaller; rows come out the same on any number.
    try {
        for (int32_t k = 1; k < threads; ++k) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void WorkerPool::Run(int32_t count, int32_t chunk, Body body, void* context) {
    {
        std::lock_guard lock(mutex_);
        body_ = body;
        context_ = context;
        count_ = count;
        chunk_ = std::max(chunk, 1);
        next_ = 0;
        // Only workers are counted: the caller runs TakeChunks itself before it waits on done_.
        busy_ = static_cast<int32_t>(workers_.size());
        ++generation_;
    }
    wake_.notify_all();
    TakeChunks();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    // A chunk that failed (out of memory) fails the whole job, on the
    // caller's thread.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WorkerPool::Work() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Remembering the generation lets each worker join each job exactly once, even if it
            // wakes late.
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
        }
        TakeChunks();
        std::lock_guard lock(mutex_);
        if (--busy_ == 0) done_.notify_one();
    }
}

void WorkerPool::TakeChunks() {
    for (;;) {
        int32_t begin = 0;
        int32_t end = 0;
        {
            std::lock_guard lock(mutex_);
            if (next_ >= count_) return;
            begin = next_;
            // With count 10 and chunk 4, the chunks are [0,4), [4,8), [8,10).
            end = count_ - begin > chunk_ ? begin + chunk_ : count_;
            next_ = end;
        }
        try {
            body_(context_, begin, end);
        } catch (...) {
            // The rest of the job is dropped; the first failure is kept.
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            // Moving next_ to the end makes every thread's next request return at once.
            next_ = count_;
        }
    }
}

WorkerPool* WorkersFor(Engine& e, int64_t pixels) {
    if (pixels < e.minParallelPixels) return nullptr;
    if (e.threads == 0) e.threads = ThreadCountFromEnvironment();
    if (e.threads <= 1) return nullptr;
    // A forked child inherits the pool but not its threads: it starts its own.
    if (e.workers && e.workers->owner() != getpid()) static_cast<void>(e.workers.release());
    // A pool that started fewer threads than asked is kept while the count asked for stays the
    // same.
    if (e.workers && e.workers->wanted() != e.threads) e.workers.reset();
    if (!e.workers) e.workers = std::make_unique<WorkerPool>(e.threads);
    return e.workers.get();
}

void CopyImage(Engine& e, uint8_t* to, const uint8_t* from) {
    const size_t rowBytes = static_cast<size_t>(e.rowBytes);
    // Width is passed as the per-row work, so the pixel count decides whether the rows are split.
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        std::memcpy(to + begin * rowBytes, from + begin * rowBytes, (end - begin) * rowBytes);
    });
}

void ClearImage(Engine& e, uint8_t* to) {
    const size_t rowBytes = static_cast<size_t>(e.rowBytes);
    ParallelRows(e, e.height, e.width,
                 [&](int32_t begin, int32_t end) { std::memset(to + begin * rowBytes, 0, (end - begin) * rowBytes); });
}

void CopyCanvasToScratchA(Engine& e) { CopyImage(e, e.scratchA, e.canvas); }

}  // namespace vyx
