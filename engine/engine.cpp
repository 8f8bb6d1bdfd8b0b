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
    engine.limits = ProcessEngineLimits();
    engine.workLimit = WorkLimitFromEnvironment();
    return &engine;
}

}  // namespace

Engine& TheEngine() {
    static Engine* const engine = MakeProcessEngine();
    return *engine;
}

Limits NewEngineLimits() {
    Limits limits;
    limits.maxImageBytes = limits.maxMemoryBytes =
        static_cast<int64_t>(std::min<uint64_t>(kDefaultMemoryLimit, PhysicalMemoryBytes()));
    return limits;
}

Limits ProcessEngineLimits() {
    Limits limits;
    limits.maxImageBytes = limits.maxMemoryBytes =
        static_cast<int64_t>(std::min<uint64_t>(INT64_MAX, PhysicalMemoryBytes()));
    return limits;
}

bool Fail(Engine& e, Status status, std::string text) {
    e.status = status;
    e.error = std::move(text);
    return false;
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

namespace {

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

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string MegabytesText(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

bool CheckImageSize(Engine& e, int64_t width, int64_t height, std::string_view what) {
    const Limits& l = e.limits;
    const std::string size = std::string(what) + " size " + SizeText(width, height);
    if (width < 1 || height < 1) return Fail(e, Status::kBadArgument, size + " is not an image size");
    if (width > l.maxWidth) {
        return Fail(e, Status::kOverLimit, size + " is wider than the limit of " + std::to_string(l.maxWidth) + " pixels");
    }
    if (height > l.maxHeight) {
        return Fail(e, Status::kOverLimit,
                    size + " is taller than the limit of " + std::to_string(l.maxHeight) + " pixels");
    }
    if (width * height > l.maxPixels) {
        return Fail(e, Status::kOverLimit, size + " is " + std::to_string(width * height) +
                                               " pixels, more than the limit of " + std::to_string(l.maxPixels));
    }
    if (!IsUsableImageSize(width, height)) {
        return Fail(e, Status::kOverLimit, size + " is too large: one buffer of it would pass 2 GB");
    }
    return true;
}

uint64_t RecordBytes(const Engine& e) {
    uint64_t bytes = 0;
    for (const Record& r : e.records) bytes += r.size() * sizeof(int32_t);
    return bytes;
}

namespace {

// The buffers a script's run writes to (the untouched scratch takes no
// memory) and the script itself must fit the engine's memory limit.
bool FitsMemoryLimit(Engine& e, int32_t width, int32_t height) {
    const uint64_t buffer = static_cast<uint64_t>(width + 4) * static_cast<uint64_t>(height + 4) * 4;
    const uint64_t script = RecordBytes(e);
    const uint64_t needed = buffer * (static_cast<uint64_t>(e.bufferCount) + 2) + script;
    if (needed <= static_cast<uint64_t>(e.limits.maxMemoryBytes)) return true;
    return Fail(e, Status::kOverLimit,
                "the buffers for " + SizeText(width, height) + " with " + std::to_string(e.bufferCount) +
                    (e.bufferCount == 1 ? " layer" : " layers") + " and the script take " + MegabytesText(needed) + ", more than the memory limit of " +
                    MegabytesText(e.limits.maxMemoryBytes));
}

bool OutOfMemory(Engine& e, int32_t width, int32_t height) {
    ReleaseBuffers(e);
    return Fail(e, Status::kOutOfMemory, "out of memory for the buffers of " + SizeText(width, height));
}

}  // namespace

bool AllocateBuffers(Engine& e, int32_t width, int32_t height) {
    ReleaseBuffers(e);
    if (!CheckImageSize(e, width, height, "the image") || !FitsMemoryLimit(e, width, height)) return false;
    for (int32_t k = 0; k < e.bufferCount; ++k) {
        if (!(e.layers[k] = AllocateBuffer(width, height))) return OutOfMemory(e, width, height);
    }
    for (uint8_t** b : {&e.canvas, &e.scratchA}) {
        if (!(*b = AllocateBuffer(width, height))) return OutOfMemory(e, width, height);
    }
    if (!MapUntouchedScratch(e, width, height)) return OutOfMemory(e, width, height);
    e.buffersZero = true;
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
    e.buffersZero = false;
    e.imageHeld = false;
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
