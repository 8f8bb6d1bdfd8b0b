// Loads a script-level fuzz input from memory and runs whatever loaded at a
// small size, through the exported functions: shared by the fuzz target and
// the regression tests made from its findings.
//
// Byte 0 picks how the script runs: bit 0 over a photo instead of a black
// canvas, bit 1 with the other random generator, bit 2 twice in a row (the
// scratch buffers and clamped words carry over); bits 3..7 the photo's size.
// The remaining bytes are the script.
#pragma once
#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "engine/loader.h"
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

// The script's own size, cut down so a run stays small.
inline void CappedSize(const vyx::Engine& e, int32_t& width, int32_t& height) {
    width = std::clamp(e.width, 1, kMaxSide);
    height = std::clamp(e.height, 1, std::min(kMaxSide, kMaxPixels / width));
}

inline void RunLoaded(const Options& o) {
    vyx::Engine& e = vyx::TheEngine();
    if (o.otherGenerator) e.randomMode = e.randomMode == 1 ? 0 : 1;
    VYX_SetWorkLimit(kFuzzWorkPerRun);
    const int runs = o.twice ? 2 : 1;
    if (o.onPhoto) {
        std::vector<uint8_t> photo = TestPicture(o.photoWidth, o.photoHeight, 1);
        for (int i = 0; i < runs; ++i) VYX_ExecuteScriptOnImage(photo.data(), o.photoWidth, o.photoHeight);
        return;
    }
    int32_t width, height;
    CappedSize(e, width, height);
    if (!VYX_InitBuffers_WH(width, height)) return;
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * 4);
    for (int i = 0; i < runs; ++i) VYX_ExecuteScript(image.data());
}

// Runs one input on the process-wide engine (VYX_Initialize has run) and
// leaves the engine empty.
inline void RunScriptInput(const uint8_t* data, size_t size) {
    if (size < 1) return;
    const Options options = ReadOptions(data[0]);
    // The memory readers cannot know where the caller's script ends; the
    // header reader reads at most 100 bytes, so a padded copy keeps it inside.
    std::vector<uint8_t> script(data + 1, data + size);
    std::vector<uint8_t> padded(script);
    padded.resize(std::max<size_t>(padded.size(), vyx::kHeaderBytes));
    uint8_t header[vyx::kHeaderBytes];
    VYX_ReadScriptHeaderFromMemory(padded.data(), header);

    vyx::ScriptBytes in{script.data(), script.size(), 0};
    if (vyx::LoadScript(vyx::TheEngine(), in, kFuzzRecordMemory)) RunLoaded(options);
    VYX_Finish();
    VYX_SetWorkLimit(0);
}

}  // namespace vyxfuzz
