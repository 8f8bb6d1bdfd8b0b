// The exported C interface over the process-wide engine.
#include <cstring>
#include <new>

#include "engine.h"
#include "execute.h"
#include "loader.h"
#include "effect_kind.h"
#include "vyx.h"

using namespace vyx;

namespace {

constexpr int32_t kVersion = 0x00322E35;

// No exception may cross the C boundary; running out of memory is a false.
template <typename F>
vyx_bool Guarded(F&& f) {
    try {
        return f() ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

Record* RecordAt(Engine& e, int32_t recordIndex, int32_t wordIndex) {
    if (recordIndex < 0 || static_cast<size_t>(recordIndex) >= e.records.size()) return nullptr;
    Record& r = e.records[recordIndex];
    if (wordIndex < 0 || static_cast<size_t>(wordIndex) >= r.size()) return nullptr;
    return &r;
}

void ForgetScriptSize(Engine& e) {
    e.header[kHeaderWidth] = 0;
    e.header[kHeaderHeight] = 0;
}

bool LoadFromMemory(Engine& e, const void* script) {
    if (!script) return false;
    e.memoryBase = static_cast<const uint8_t*>(script);
    ScriptBytes in{e.memoryBase, kUnboundedSize, 0};
    bool ok = LoadScript(e, in);
    e.memoryCursor = static_cast<uint32_t>(in.pos);
    return ok;
}

bool LoadFromFile(Engine& e, const char* fileName) {
    std::vector<uint8_t> content;
    if (!ReadWholeFile(fileName, content)) return false;
    ScriptBytes in{content.data(), content.size(), 0};
    return LoadScript(e, in);
}

bool ReadHeaderInto(ScriptBytes& in, void* destination) {
    ScriptHeader header;
    if (!destination || !ReadScriptHeader(in, header)) return false;
    std::memcpy(destination, header.data(), kHeaderBytes);
    return true;
}

}  // namespace

extern "C" {

int32_t VYX_GetVersion(void) { return kVersion; }

vyx_bool VYX_Initialize(void) {
    Engine& e = TheEngine();
    BuildLookupTables(e.tables);
    e.bufferCount = 0;
    ForgetScriptSize(e);
    return 1;
}

vyx_bool VYX_ReadScriptHeaderFromFile(const char* fileName, void* header100) {
    return Guarded([&] {
        std::vector<uint8_t> content;
        if (!ReadWholeFile(fileName, content)) return false;
        ScriptBytes in{content.data(), content.size(), 0};
        return ReadHeaderInto(in, header100);
    });
}

vyx_bool VYX_ReadScriptHeaderFromMemory(const void* script, void* header100) {
    if (!script) return 0;
    Engine& e = TheEngine();
    e.memoryBase = static_cast<const uint8_t*>(script);
    ScriptBytes in{e.memoryBase, kUnboundedSize, 0};
    bool ok = ReadHeaderInto(in, header100);
    e.memoryCursor = static_cast<uint32_t>(in.pos);
    return ok;
}

vyx_bool VYX_LoadScriptFromFile(const char* fileName) {
    return Guarded([&] { return LoadFromFile(TheEngine(), fileName); });
}

vyx_bool VYX_LoadScriptFromMemory(const void* script) {
    return Guarded([&] { return LoadFromMemory(TheEngine(), script); });
}

vyx_bool VYX_AddEffect(int32_t effectId, int32_t tileable) {
    return Guarded([&] {
        Engine& e = TheEngine();
        const EffectKind* kind = FindEffectKind(effectId);
        if (!kind || e.records.size() >= static_cast<size_t>(kMaxRecords)) return false;
        e.records.push_back(DefaultRecord(*kind));
        e.flags.push_back(static_cast<uint8_t>(tileable));
        if (e.bufferCount == 0) e.bufferCount = 1;
        e.randomMode = 1;
        e.header[kHeaderRecordCount] = static_cast<int32_t>(e.records.size());
        return true;
    });
}

int32_t VYX_GetEffectValue(int32_t recordIndex, int32_t wordIndex) {
    Engine& e = TheEngine();
    Record* r = RecordAt(e, recordIndex, wordIndex);
    if (!r) return 0;
    return (*r)[wordIndex];
}

void VYX_SetEffectValue(int32_t recordIndex, int32_t wordIndex, int32_t value) {
    Engine& e = TheEngine();
    Record* r = RecordAt(e, recordIndex, wordIndex);
    if (!r) return;
    (*r)[wordIndex] = value;
}

vyx_bool VYX_InitBuffers(void) {
    Engine& e = TheEngine();
    // The buffers take the script's size, so its images are held at it too.
    SetReferenceSize(e, ScriptSize(e.header));
    return AllocateBuffers(e, e.width, e.height) ? 1 : 0;
}

vyx_bool VYX_InitBuffers_WH(int32_t width, int32_t height) {
    Engine& e = TheEngine();
    SetReferenceSize(e, ReferenceSize(e.header, {width, height}));
    return AllocateBuffers(e, width, height) ? 1 : 0;
}

void VYX_ExecuteScript(void* pixels) {
    Guarded([&] {
        ExecuteScript(TheEngine(), static_cast<uint8_t*>(pixels));
        return true;
    });
}

vyx_bool VYX_ExecuteScriptOnImage(void* pixels, int32_t width, int32_t height) {
    return Guarded([&] { return ExecuteScriptOnImage(TheEngine(), static_cast<uint8_t*>(pixels), width, height); });
}

void VYX_Finish(void) {
    Engine& e = TheEngine();
    ReleaseBuffers(e);
    ReleaseRecords(e);
    e.bufferCount = 0;
    ForgetScriptSize(e);
}

void VYX_SetMessageHook(VYX_MessageHook hook, void* context) {
    Engine& e = TheEngine();
    e.messageHook = hook;
    e.messageContext = context;
}

void VYX_SetWorkLimit(int64_t units) { TheEngine().workLimit = units; }

vyx_bool VYX_GetWorkReport(int32_t* cutRecord, int32_t* cutEffectId) {
    const WorkReport& report = TheEngine().workReport;
    if (cutRecord) *cutRecord = report.record;
    if (cutEffectId) *cutEffectId = report.effectId;
    return report.cut ? 1 : 0;
}

void ReadMemory(void* destination, uint32_t length) {
    Engine& e = TheEngine();
    if (!e.memoryBase || !destination) return;
    std::memcpy(destination, e.memoryBase + e.memoryCursor, length);
    e.memoryCursor += length;
}

void SetMemoryPointer(uint32_t offset) { TheEngine().memoryCursor += offset; }

}  // extern "C"
