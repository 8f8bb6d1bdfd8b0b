// The engine's worker threads and a parallel-for over image rows. Effects
// that compute every output row from an unchanged copy split their rows over
// the workers; each row is computed exactly as a single thread would, so the
// image does not depend on the thread count.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace vyx {

struct Engine;

// Threads for an engine: VYX_THREADS when it holds a count of 1 or more,
// otherwise one per core this process may run on; at most kMaxThreads.
constexpr int32_t kMaxThreads = 64;
int32_t ThreadCountFromEnvironment();

class WorkerPool {
public:
    // Starts threads - 1 workers; the calling thread is the last one.
    explicit WorkerPool(int32_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int32_t threads() const { return static_cast<int32_t>(workers_.size()) + 1; }
    // The threads asked for: more than threads() when some could not start.
    int32_t wanted() const { return wanted_; }
    // The process that started the workers: a forked child has none of them.
    pid_t owner() const { return owner_; }

    using Body = void (*)(void* context, int32_t begin, int32_t end);
    // Runs body over [0, count) in chunks of `chunk`, on every thread, and
    // returns when all chunks are done. An exception a chunk throws is
    // thrown again here once the others have stopped.
    void Run(int32_t count, int32_t chunk, Body body, void* context);

private:
    void Work();
    void TakeChunks();

    std::vector<std::thread> workers_;
    pid_t owner_;
    int32_t wanted_;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    uint64_t generation_ = 0;
    int32_t busy_ = 0;
    bool stopping_ = false;
    // The job now running; chunks are handed out under the mutex.
    Body body_ = nullptr;
    void* context_ = nullptr;
    int32_t count_ = 0;
    int32_t chunk_ = 1;
    int32_t next_ = 0;
};

// The engine's pool, started on first use; null when the engine runs on one
// thread or `pixels` of work are too few to be worth handing out.
WorkerPool* WorkersFor(Engine& e, int64_t pixels);

// Calls body(begin, end) over row bands covering [0, rows), on the engine's
// workers when the work (rows x rowWork, about pixels) is large enough. Rows
// must not depend on each other: any band may run on any thread, in any order.
template <typename RowBody>
void ParallelRows(Engine& e, int32_t rows, int64_t rowWork, RowBody&& body) {
    WorkerPool* pool = rows > 1 ? WorkersFor(e, rows * rowWork) : nullptr;
    if (!pool) {
        body(int32_t{0}, rows);
        return;
    }
    // Several chunks per thread, so rows of unequal cost even out.
    const int32_t chunks = 4 * pool->threads();
    const int32_t chunk = (rows + chunks - 1) / chunks;
    using Callable = std::remove_reference_t<RowBody>;
    pool->Run(rows, chunk, [](void* context, int32_t begin, int32_t end) {
        (*static_cast<Callable*>(context))(begin, end);
    }, const_cast<void*>(static_cast<const void*>(&body)));
}

// Whole-image copies and clears (width x height pixels, rows back to back),
// their rows shared by the workers: the destinations are often freshly
// allocated, and faulting their pages in is then most of the cost.
void CopyImage(Engine& e, uint8_t* to, const uint8_t* from);
void ClearImage(Engine& e, uint8_t* to);
// The unchanged copy that most filters and warps read.
void CopyCanvasToScratchA(Engine& e);

}  // namespace vyx
