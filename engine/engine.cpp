#include "engine.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vyx {

Engine::~Engine() {
    // A forked child exiting (a death test, say) inherits the pool but not its
    // threads: joining them would wait for ever, so the pool is left as is.
    if (workers && workers->owner() != getpid()) static_cast<void>(workers.release());
    ReleaseBuffers(*this);
}

namespace {

// VYX_WORK_LIMIT, for programs that only link the library; anything but a
// valid limit leaves the default.
int64_t WorkLimitFromEnvironment() {
    const char* text = std::getenv("VYX_WORK_LIMIT");
    int64_t limit = 0;
    return text && ParseWorkLimit(text, limit) ? limit : 0;
}

// The engine behind the C interface, its limit read from the environment once.
Engine* MakeProcessEngine() {
    static Engine engine;
    engine.workLimit = WorkLimitFromEnvironment();
    return &engine;
}

}  // namespace

Engine& TheEngine() {
    static Engine* const engine = MakeProcessEngine();
    return *engine;
}

int64_t WorkBudgetForRun(const Engine& e) {
    if (e.workLimit < 0) return kUnlimitedWork;
    if (e.workLimit > 0) return std::min(e.workLimit, kUnlimitedWork);
    return std::max(kDrawingWorkPerRun, kWorkPerPixel * std::max<int64_t>(e.pixelCount, 0));
}

void StartRunWork(Engine& e) {
    e.drawingWorkLeft = WorkBudgetForRun(e);
    e.workReport = {};
}

void NoteWorkCut(Engine& e) {
    if (e.workReport.cut) return;
    e.workReport = {true, e.runningRecord, e.runningEffectId};
}

bool PayWork(Engine& e, int64_t units) {
    if (units > e.drawingWorkLeft) return NoteWorkCut(e), false;
    e.drawingWorkLeft -= units;
    return true;
}

bool ParseWorkLimit(std::string_view text, int64_t& limit) {
    if (text == "none") return limit = -1, true;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1) return false;
    return limit = value, true;
}

void ReportMessage(const Engine& e, const char* caption, const char* text) {
    if (e.messageHook) {
        e.messageHook(caption, text, e.messageContext);
    } else {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    }
}

uint64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

bool IsUsableImageSize(int64_t width, int64_t height) {
    if (width < 1 || height < 1 || height > kMaxHeight) return false;
    return (width + 4) * (height + 4) * 4 <= INT32_MAX;
}

namespace {

// Blocks are handed out lazily, so a set far beyond the machine's memory may
// be granted and then fail only when the first run touches it.
bool FitsInMemory(int32_t width, int32_t height, int32_t layerCount) {
    const uint64_t bytes = static_cast<uint64_t>(width + 4) * static_cast<uint64_t>(height + 4) * 4;
    return bytes * (static_cast<uint64_t>(layerCount) + 4) <= PhysicalMemoryBytes();
}

// Large buffers are backed by huge pages where the system allows: a photo's
// buffers are first touched by the run, and one fault per 2 MB rather than
// per 4 KB is a large share of a short script's time.
void PreferHugePages(uint8_t* block, size_t size) {
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHugePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

uint8_t* AllocateBuffer(int32_t width, int32_t height) {
    // Zeroed as a whole, so the slack past the image never holds stale data.
    size_t size = static_cast<size_t>(width + 4) * static_cast<size_t>(height + 4) * 4;
    auto* block = static_cast<uint8_t*>(std::calloc(size, 1));
    if (block) PreferHugePages(block, size);
    return block;
}

// Both unused scratch buffers in one private mapping: granted, never backed.
bool MapUntouchedScratch(Engine& e, int32_t width, int32_t height) {
    const size_t size = static_cast<size_t>(width + 4) * static_cast<size_t>(height + 4) * 4;
    void* block = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) return false;
    e.scratchB = static_cast<uint8_t*>(block);
    e.scratchC = e.scratchB + size;
    e.untouchedBytes = 2 * size;
    return true;
}

}  // namespace

bool AllocateBuffers(Engine& e, int32_t width, int32_t height) {
    ReleaseBuffers(e);
    if (!IsUsableImageSize(width, height) || !FitsInMemory(width, height, e.bufferCount)) return false;
    for (int32_t k = 0; k < e.bufferCount; ++k) {
        if (!(e.layers[k] = AllocateBuffer(width, height))) return ReleaseBuffers(e), false;
    }
    for (uint8_t** b : {&e.canvas, &e.scratchA}) {
        if (!(*b = AllocateBuffer(width, height))) return ReleaseBuffers(e), false;
    }
    if (!MapUntouchedScratch(e, width, height)) return ReleaseBuffers(e), false;
    e.width = width;
    e.height = height;
    e.pixelCount = width * height;
    e.rowBytes = width * 4;
    e.imageBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    e.clearSize = static_cast<uint32_t>(width + 2) * static_cast<uint32_t>(height + 2) * 4;
    for (int32_t y = 0; y < height; ++y) e.rowOffset[y] = y * e.rowBytes;
    return true;
}

void ReleaseBuffers(Engine& e) {
    for (uint8_t** b : {&e.canvas, &e.scratchA}) {
        std::free(*b);
        *b = nullptr;
    }
    if (e.scratchB) munmap(e.scratchB, e.untouchedBytes);
    e.scratchB = e.scratchC = nullptr;
    e.untouchedBytes = 0;
    // Every slot, not just the current count: the count may have changed
    // since the layers were allocated.
    for (uint8_t*& layer : e.layers) {
        std::free(layer);
        layer = nullptr;
    }
}

void ReleaseRecords(Engine& e) {
    e.records.clear();
    e.flags.clear();
    e.header[kHeaderRecordCount] = 0;
}

}  // namespace vyx
