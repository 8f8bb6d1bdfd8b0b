// Loads a script-level fuzz input from memory and runs whatever loaded at a
// small size, through the engine's C interface: shared by the fuzz target
// and the regression tests made from its findings.
//
// Byte 0 picks how the script runs: bit 0 over a photo instead of a black
// canvas, bit 1 with the other random generator, bit 2 twice in a row (the
// scratch buffers and clamped words carry over); bits 3..7 the photo's size.
// The remaining bytes are the script.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/handle.h"
#include "engine/vyx.h"
#include "fuzz/fuzz_support.h"

namespace vyxfuzz {

constexpr int32_t kMaxSide = 256;
constexpr int32_t kMaxPixels = 128 * 128;

struct Options {
    bool onPhoto, otherGenerator, twice;
    int32_t photoWidth, photoHeight;
};

inline Options ReadOptions(uint8_t b) {
    return {(b & 1) != 0, (b & 2) != 0, (b & 4) != 0, 1 + ((b >> 3) & 7) * 9, 1 + ((b >> 6) & 3) * 13};
}

// An engine for script inputs: the loader may hold kFuzzRecordMemory for a
// script's images, and a run may do kFuzzWorkPerRun units of work. It runs
// on one thread: worker threads would all bump the fuzzer's coverage
// counters, fighting over their cache lines, and a wide blur then runs ten
// times slower. The threads have tests of their own under ThreadSanitizer.
inline vyx_engine* NewScriptEngine() {
    vyx_engine* engine = vyx_engine_new();
    vyx_limits limits;
    if (!engine || vyx_engine_get_limits(engine, &limits) != VYX_STATUS_OK) std::abort();
    limits.max_image_bytes = kFuzzRecordMemory;
    limits.work_units = kFuzzWorkPerRun;
    if (vyx_engine_set_limits(engine, &limits) != VYX_STATUS_OK) std::abort();
    static_cast<vyx::Engine&>(*engine).threads = 1;
    return engine;
}

// The script's own size, cut down so a run stays small.
inline void CappedSize(vyx_engine* engine, int32_t& width, int32_t& height) {
    vyx_engine_script_size(engine, &width, &height);
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, std::min(kMaxSide, kMaxPixels / width));
}

inline void RunLoaded(vyx_engine* engine, const Options& o) {
    // The generator is an engine setting no call reaches: it comes from the header.
    vyx::Engine& e = *engine;
    if (o.otherGenerator) e.randomMode = e.randomMode == 1 ? 0 : 1;
    const int runs = o.twice ? 2 : 1;
    if (o.onPhoto) {
        std::vector<uint8_t> photo = TestPicture(o.photoWidth, o.photoHeight, 1);
        for (int i = 0; i < runs; ++i) vyx_engine_apply(engine, photo.data(), o.photoWidth, o.photoHeight);
        return;
    }
    int32_t width, height;
    CappedSize(engine, width, height);
    if (vyx_engine_init_buffers(engine, width, height) != VYX_STATUS_OK) return;
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * 4);
    for (int i = 0; i < runs; ++i) vyx_engine_execute(engine, image.data());
}

// Runs one input on the engine (from NewScriptEngine) and leaves it empty,
// its generators as a new engine's, so an input does the same whatever ran
// before it.
inline void RunScriptInput(vyx_engine* engine, const uint8_t* data, size_t size) {
    if (size < 1) return;
    const Options options = ReadOptions(data[0]);
    // A copy of exactly the script's bytes, so that reading past them is caught.
    const std::vector<uint8_t> script(data + 1, data + size);
    vyx_script_header header;
    vyx_engine_read_header(engine, script.data(), script.size(), &header);
    if (vyx_engine_load(engine, script.data(), script.size()) == VYX_STATUS_OK) RunLoaded(engine, options);
    vyx_engine_clear(engine);
    static_cast<vyx::Engine&>(*engine).random = {};
}

}  // namespace vyxfuzz
