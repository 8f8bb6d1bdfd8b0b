// The engine state: one object holds everything a script run touches.
#pragma once
#include "tooling.h"
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "compositor.h"
#include "random.h"
#include "tables.h"
#include "workers.h"

namespace vyx {

constexpr int kMaxLayers = 256;
constexpr int kMaxRecords = 16384;
constexpr int kMaxHeight = 32768;
constexpr int kHeaderBytes = 100;
constexpr int kEffectCount = 59;
// Drawing work (about one unit per pixel update) that the effects of one
// script run may do between them: bounds hostile counts and sizes.
constexpr int64_t kDrawingWorkPerRun = int64_t{1} << 32;

using Record = std::vector<int32_t>;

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
    uint8_t* scratchB = nullptr;
    uint8_t* scratchC = nullptr;
    std::array<uint8_t*, kMaxLayers> layers{};
    int32_t bufferCount = 0;

    // Size at which images embedded in the script are stored.
    int32_t referenceWidth = 0;
    int32_t referenceHeight = 0;
    bool onImage = false;

    // The effect list.
    std::array<int32_t, kHeaderBytes / 4> header{};  // copy of the last script header
    std::vector<Record> records;
    std::vector<uint8_t> flags;  // tileable flag byte per record
    int32_t randomMode = 0;

    // Script held in the caller's memory and the read cursor into it.
    const uint8_t* memoryBase = nullptr;
    uint32_t memoryCursor = 0;

    // The record being run.
    int32_t currentIndex = 0;
    Record* current = nullptr;
    bool tileable = false;
    // Each run starts with the full budget; the fuzz targets grant less so
    // that one input stays quick.
    int64_t drawingWorkPerRun = kDrawingWorkPerRun;
    int64_t drawingWorkLeft = kDrawingWorkPerRun;

    // Shared rendering services.
    RandomState random;
    LookupTables tables;
    Blend blend;
    uint8_t* compositeTarget = nullptr;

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
    VYX_TOOLING ~Engine();

    uint8_t* layer(int32_t k) const { return k >= 0 && k < bufferCount ? layers[k] : nullptr; }
    uint32_t* pixelRow(uint8_t* buffer, int32_t y) const {
        return reinterpret_cast<uint32_t*>(buffer + rowOffset[y]);
    }
};

// The process-wide engine behind the exported functions.
Engine& TheEngine();

// Hands a message for the user to the caller's hook, or prints it.
void ReportMessage(const Engine& e, const char* caption, const char* text);

bool AllocateBuffers(Engine& e, int32_t width, int32_t height);
void ReleaseBuffers(Engine& e);
void ReleaseRecords(Engine& e);
// Memory larger than this cannot be held at once, however lazily it is granted.
VYX_TOOLING uint64_t PhysicalMemoryBytes();
// True when buffers of this size can be addressed with 32-bit byte offsets.
VYX_TOOLING bool IsUsableImageSize(int64_t width, int64_t height);

// Word clamps shared by the effects; each writes the clamped value back.
// A word compared as unsigned counts as very large when negative.
inline void ClampUnsignedAbove(int32_t& word, int32_t limit) {
    if (static_cast<uint32_t>(word) > static_cast<uint32_t>(limit)) word = limit;
}
inline void ClampOffset(int32_t& word, int32_t size) {
    if (word < 1 - size) word = 1 - size;
    if (word > size - 1) word = size - 1;
}

}  // namespace vyx
