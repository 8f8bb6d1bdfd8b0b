#include "execute.h"

#include <cstring>

#include "effect_kind.h"
#include "workers.h"

namespace vyx {
namespace {

void ClearLayers(Engine& e) {
    for (int32_t k = 0; k < e.bufferCount; ++k) {
        if (e.layers[k]) std::memset(e.layers[k], 0, e.clearSize);
    }
}

}  // namespace

void RunEffectList(Engine& e) {
    // A caller who never initialised still gets the right tables.
    EnsureLookupTables(e.tables);
    StartRunWork(e);
    for (size_t i = 0; i < e.records.size(); ++i) {
        e.runningRecord = static_cast<int32_t>(i);
        RunEffect(e, e.records[i], e.flags[i] != 0);
    }
    e.runningRecord = -1;
}

void RunEffect(Engine& e, Record& record, bool tileable) {
    if (record[kRecordDisabled] != 0) return;
    const EffectKind* kind = FindEffectKind(record[kRecordId]);
    // A record whose id word was rewritten may be shorter than its new kind's.
    if (!kind || record.size() < static_cast<size_t>(kind->size / 4)) return;
    e.runningEffectId = kind->id;
    Step step{record, tileable};
    EffectRunner(kind->id)(e, step);
}

// The run over an image put in the canvas: as ExecuteScriptOnImage's,
// once; the other buffers are fresh from the allocation, already zero.
void RunOnHeldImage(Engine& e) {
    e.imageHeld = false;
    e.buffersZero = false;
    e.onImage = true;
    struct EndOfRun {
        Engine& e;
        ~EndOfRun() { e.onImage = false; }
    } endOfRun{e};
    RunEffectList(e);
}

void RunScriptInCanvas(Engine& e) {
    if (!e.canvas) return;
    if (e.imageHeld) return RunOnHeldImage(e);
    // Fresh buffers are zero already: clearing them would commit memory for
    // layers the script may never draw in.
    if (!e.buffersZero) {
        ClearImage(e, e.canvas);
        ClearLayers(e);
    }
    e.buffersZero = false;
    RunEffectList(e);
}

void ExecuteScript(Engine& e, uint8_t* destination) {
    if (!e.canvas || !destination) return;
    RunScriptInCanvas(e);
    CopyImage(e, destination, e.canvas);
}

bool HoldImage(Engine& e, const uint8_t* pixels, int32_t width, int32_t height) {
    SetReferenceSize(e, ReferenceSize(e.header, {width, height}));
    if (!AllocateBuffers(e, width, height)) return false;
    CopyImage(e, e.canvas, pixels);
    e.imageHeld = true;
    return true;
}

bool ExecuteScriptOnImage(Engine& e, uint8_t* pixels, int32_t width, int32_t height) {
    if (!pixels) return false;
    // The buffers live for this call only, however it ends.
    struct EndOfRun {
        Engine& e;
        ~EndOfRun() { ReleaseBuffers(e); }
    } endOfRun{e};
    if (!HoldImage(e, pixels, width, height)) return false;
    RunOnHeldImage(e);
    CopyImage(e, pixels, e.canvas);
    return true;
}

}  // namespace vyx
