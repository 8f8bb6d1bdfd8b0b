// The engine state: one object holds everything a script run touches.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compositor.h"
#include "kinds.h"
#include "random.h"
#include "script_format.h"
#include "tables.h"
#include "workers.h"

namespace vyx {

// The work limit: units of drawing work (about one pixel update each) that
// the effects of one script run may do between them, so that hostile counts
// and sizes end in bounded time. By default a run may do kWorkPerPixel units
// per image pixel, and never fewer than kDrawingWorkPerRun.
constexpr int64_t kDrawingWorkPerRun = int64_t{1} << 32;
constexpr int64_t kWorkPerPixel = 2048;
// A budget no run can spend: the limit is off.
constexpr int64_t kUnlimitedWork = INT64_MAX / 2;

// Why a call failed: the numbers of the C interface's status codes.
enum class Status : int {
    kOk = 0,
    kTruncated,
    kBadHeader,
    kUnknownEffect,
    kBadRecord,
    kOverLimit,
    kOutOfMemory,
    kFileError,
    kJpegError,
    kWorkLimit,
    kCallOrder,
    kBadArgument,
};

// What one engine may take on. An engine made through the C interface starts
// with NewEngineLimits(); the process-wide engine keeps the machine's memory
// as its only memory bound, as it always had.
struct Limits {
    int32_t maxWidth = INT32_MAX;
    int32_t maxHeight = kMaxHeight;
    int64_t maxPixels = int64_t{1} << 29;
    int32_t maxRecords = kMaxRecords;
    int32_t maxLayers = kMaxLayers;
    int64_t maxImageBytes = INT64_MAX;   // images embedded in one script, together
    int64_t maxMemoryBytes = INT64_MAX;  // a script's records and its buffers
};
constexpr int64_t kDefaultMemoryLimit = int64_t{2} << 30;
Limits NewEngineLimits();
Limits ProcessEngineLimits();

// Whether the work limit cut the last run short, and where it did first.
struct WorkReport {
    bool cut = false;
    int32_t record = -1;  // index of the record that stopped
    int32_t effectId = 0;
};

struct Engine {
    // Geometry of the buffers now allocated.
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t pixelCount = 0;
    uint32_t imageBytes = 0;
    uint32_t clearSize = 0;
    std::array<int32_t, kMaxHeight> rowOffset{};

    // Buffers of (width + 4) x (height + 4) pixels each.
    uint8_t* canvas = nullptr;
    uint8_t* scratchA = nullptr;
    // Two more scratch buffers belong to the set a script can count on, but
    // no effect draws in them: one mapping of untouchedBytes holds both, and
    // its pages are never touched, so they take no memory.
    uint8_t* scratchB = nullptr;
    uint8_t* scratchC = nullptr;
    size_t untouchedBytes = 0;
    std::array<uint8_t*, kMaxLayers> layers{};
    int32_t bufferCount = 0;
    // True from the allocation until the first run: every buffer is still
    // zero and its pages untouched.
    bool buffersZero = false;

    // Size at which images embedded in the script are stored.
    int32_t referenceWidth = 0;
    int32_t referenceHeight = 0;
    bool onImage = false;
    // The canvas holds a caller's image for the next run to work on.
    bool imageHeld = false;

    // The effect list.
    ScriptHeader header{};  // copy of the last script header
    std::vector<Record> records;
    std::vector<uint8_t> flags;  // tileable flag byte per record
    int32_t randomMode = 0;

    // Script held in the caller's memory and the read cursor into it.
    const uint8_t* memoryBase = nullptr;
    uint32_t memoryCursor = 0;

    // The record being run, named in the work report when it stops short.
    int32_t runningRecord = -1;
    int32_t runningEffectId = 0;
    Limits limits = NewEngineLimits();
    // The last failure, for callers that ask why.
    Status status = Status::kOk;
    std::string error;
    // The length of the script held in the caller's memory, when known.
    size_t memorySize = SIZE_MAX;

    // The caller's work limit: 0 the default, negative none, positive that
    // many units per run. Each run starts with the full budget.
    int64_t workLimit = 0;
    int64_t drawingWorkLeft = kDrawingWorkPerRun;
    WorkReport workReport;

    // Shared rendering services.
    RandomState random;
    LookupTables tables;

    // Where messages for the user go: the caller's hook, else standard error.
    void (*messageHook)(const char* caption, const char* text, void* context) = nullptr;
    void* messageContext = nullptr;

    // Worker threads: 0 until first needed, then VYX_THREADS or one per core.
    // Work of fewer pixels than minParallelPixels stays on the caller's thread.
    int32_t threads = 0;
    int64_t minParallelPixels = int64_t{1} << 16;
    std::unique_ptr<WorkerPool> workers;

    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    uint8_t* layer(int32_t k) const { return k >= 0 && k < bufferCount ? layers[k] : nullptr; }
    uint32_t* pixelRow(uint8_t* buffer, int32_t y) const {
        return reinterpret_cast<uint32_t*>(buffer + rowOffset[y]);
    }
};

// The process-wide engine behind the exported functions.
Engine& TheEngine();

// Records why a call failed; returns false so a failing path can end with it.
bool Fail(Engine& e, Status status, std::string text);
// Clears the last failure at the start of a call.
inline void StartCall(Engine& e) {
    e.status = Status::kOk;
    e.error.clear();
}

// Hands a message for the user to the caller's hook, or prints it.
void ReportMessage(const Engine& e, const char* caption, const char* text);

// "W x H".
std::string SizeText(int64_t width, int64_t height);
// Checks a size against the engine's limits, naming the limit it breaks.
bool CheckImageSize(Engine& e, int64_t width, int64_t height, std::string_view what);
// Bytes the records hold, embedded images included.
uint64_t RecordBytes(const Engine& e);
bool AllocateBuffers(Engine& e, int32_t width, int32_t height);
void ReleaseBuffers(Engine& e);
void ReleaseRecords(Engine& e);
// Memory larger than this cannot be held at once, however lazily it is granted.
uint64_t PhysicalMemoryBytes();

// The budget a run of the current buffers starts with.
int64_t WorkBudgetForRun(const Engine& e);
// Gives the run its full budget and a clean report.
void StartRunWork(Engine& e);
// Records that the current record stopped for want of work; the first such
// record of a run is the one reported.
void NoteWorkCut(Engine& e);
// True when `units` can be paid from the run's budget, which is then charged;
// otherwise records the cut and charges nothing.
bool PayWork(Engine& e, int64_t units);
// "none" (no limit) as a negative value, or a count of 1 or more.
bool ParseWorkLimit(std::string_view text, int64_t& limit);

inline void SetReferenceSize(Engine& e, ImageSize size) {
    e.referenceWidth = size.width;
    e.referenceHeight = size.height;
}

}  // namespace vyx
