// The exported C interface: engines as values, and the process-wide engine
// behind the VYX_ functions.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

#include "effect_kind.h"
#include "engine.h"
#include "execute.h"
#include "handle.h"
#include "imagefiles/image_files.h"
#include "loader.h"
#include "vyx.h"

using namespace vyx;

namespace {


// The C interface to the engine, in two forms. Each vyx_engine_ function rejects a null handle
// with VYX_STATUS_BAD_ARGUMENT, then runs its work inside Guarded, which clears the last failure,
// turns a false result or a thrown bad_alloc or system_error into a status and message, and
// returns the status number. The VYX_ functions do the same work on the process-wide engine from
// TheEngine(), turning the status into a vyx_bool with Succeeded or dropping it. The helpers here
// check pointers, record and word indices and call order, and each failure goes through Fail. A
// script loaded or read from memory is remembered as memoryBase, memorySize and memoryCursor, so
// later read and skip calls go on where the loader stopped. RecordText names a record by index
// and, when the record exists and its id word is a known kind, adds the kind's name and id.
std::string RecordText(const Engine& e, int32_t index) {
    std::string text = "record " + std::to_string(index);
    if (index < 0 || static_cast<size_t>(index) >= e.records.size()) return text;
    if (const EffectKind* kind = FindEffectKind(e.records[index][kRecordId])) {
        text += " (" + std::string(kind->name) + ", effect " + std::to_string(kind->id) + ")";
    }
    return text;
}

// No exception may cross the C boundary: running out of memory, or of
// threads, fails the call with its reason. Returns the call's status.
template <typename F>
int Guarded(Engine& e, F&& f) {
    // Clears the previous call's failure, so the status and text that callers read afterwards
    // belong to this call only.
    StartCall(e);
    try {
        // Status::kOk is 0, so success returns the same number as VYX_STATUS_OK.
        if (f()) return 0;
        // A path that returned false without calling Fail still gets a status, so a failed call
        // never reports 0.
        if (e.status == Status::kOk) Fail(e, Status::kBadArgument, "the call failed");
    } catch (const std::bad_alloc&) {
        // RunEffectList resets runningRecord only when its loop ends normally, so after a throw it
        // still names the record that was running. Resetting it here keeps a later failure from
        // naming that record.
        const std::string where = e.runningRecord >= 0 ? " while running " + RecordText(e, e.runningRecord) : "";
        e.runningRecord = -1;
        Fail(e, Status::kOutOfMemory, "out of memory" + where);
    } catch (const std::system_error& error) {
        e.runningRecord = -1;
        Fail(e, Status::kOutOfMemory, std::string("the system refused a resource: ") + error.what());
    }
    // The status enum's values are the C status codes, so the cast is the number the caller
    // compares.
    return static_cast<int>(e.status);
}

// Status 0 maps to 1 and any other status maps to 0, for the VYX_ functions that answer with a
// vyx_bool.
vyx_bool Succeeded(int status) { return status == 0 ? 1 : 0; }

// A negative index fails the first comparison before the unsigned cast is reached, so -1 never
// wraps to a huge size_t.
bool CheckRecord(Engine& e, int32_t record) {
    if (record >= 0 && static_cast<size_t>(record) < e.records.size()) return true;
    return Fail(e, Status::kBadArgument, "record " + std::to_string(record) + " does not exist: the script has " +
                                             std::to_string(e.records.size()) + " records");
}

bool CheckWord(Engine& e, int32_t record, int32_t word) {
    if (!CheckRecord(e, record)) return false;
    const size_t words = e.records[record].size();
    if (word >= 0 && static_cast<size_t>(word) < words) return true;
    return Fail(e, Status::kBadArgument, RecordText(e, record) + " has words 0 to " + std::to_string(words - 1) +
                                             "; there is no word " + std::to_string(word));
}

// True for a non-null pointer; otherwise Fail records kBadArgument and returns false, so the check
// can sit in an && chain.
template <typename T>
bool Given(Engine& e, T* pointer, const char* what) {
    return pointer || Fail(e, Status::kBadArgument, std::string("no ") + what + " given (a null pointer)");
}

// A header width of 0 is how HasScript and vyx_engine_script_size tell that no script is loaded.
void ForgetScriptSize(Engine& e) {
    e.header[kHeaderWidth] = 0;
    e.header[kHeaderHeight] = 0;
}

// A script is present if a header with a width was loaded, or if AddEffect built records without
// setting any width.
bool HasScript(const Engine& e) { return e.header[kHeaderWidth] != 0 || !e.records.empty(); }

bool NeedScript(Engine& e) {
    return HasScript(e) || Fail(e, Status::kCallOrder, "no script: load one or add effects first");
}

// Reading a file's bytes, with the system's reason when that fails.
bool ReadFile(Engine& e, const char* path, std::vector<uint8_t>& bytes) {
    if (!Given(e, path, "file name")) return false;
    if (ReadWholeFile(path, bytes)) return true;
    return Fail(e, Status::kFileError, std::string(path) + ": cannot read the file (" + std::strerror(errno) + ")");
}

// The header is read into a local and copied out only on success, so the caller's destination is
// left unchanged when reading fails.
bool ReadHeaderInto(Engine& e, ScriptBytes& in, void* destination) {
    ScriptHeader header;
    if (!Given(e, destination, "header") || !ReadScriptHeader(e, in, header)) return false;
    std::memcpy(destination, header.data(), kHeaderBytes);
    return true;
}

// Remembers the caller's script for the read cursor.
void RememberScript(Engine& e, const void* bytes, size_t size) {
    e.memoryBase = static_cast<const uint8_t*>(bytes);
    e.memorySize = size;
}

bool LoadFromMemory(Engine& e, const void* bytes, size_t size) {
    // A null pointer is accepted only for an empty script, for which nothing is read.
    if (size > 0 && !Given(e, bytes, "script")) return false;
    RememberScript(e, bytes, size);
    ScriptBytes in{e.memoryBase, size, 0};
    const bool ok = LoadScript(e, in);
    // The cursor is left where the loader stopped, so vyx_engine_read_memory and skip_memory
    // continue after the loaded part.
    e.memoryCursor = static_cast<uint32_t>(in.pos);
    return ok;
}

// The file's bytes live only for this call; memoryBase and memoryCursor are not changed, so memory
// reads still refer to any earlier script in memory.
bool LoadFromFile(Engine& e, const char* path) {
    std::vector<uint8_t> content;
    if (!ReadFile(e, path, content)) return false;
    ScriptBytes in{content.data(), content.size(), 0};
    return LoadScript(e, in);
}

bool AddEffect(Engine& e, int32_t effectId, int32_t tileable) {
    const EffectKind* kind = FindEffectKind(effectId);
    if (!kind) return Fail(e, Status::kUnknownEffect, "effect id " + std::to_string(effectId) + " does not exist");
    // The count limit is checked before anything is appended, so a refused add leaves records,
    // flags and header as they were.
    if (e.records.size() >= static_cast<size_t>(e.limits.maxRecords)) {
        return Fail(e, Status::kOverLimit, "the script already has " + std::to_string(e.records.size()) +
                                               " records, the limit");
    }
    // Records and flags grow together, so the index of a record is also the index of its tileable
    // flag, as RunEffectList expects.
    e.records.push_back(DefaultRecord(*kind));
    e.flags.push_back(static_cast<uint8_t>(tileable));
    if (e.bufferCount == 0) e.bufferCount = 1;
    e.randomMode = 1;
    // The header's record count follows the list, so a script built with AddEffect reports the
    // same count as a loaded one.
    e.header[kHeaderRecordCount] = static_cast<int32_t>(e.records.size());
    return true;
}

// Allocates at the engine's current width and height, with embedded images held at the script's
// own size.
bool InitBuffers(Engine& e) {
    // The buffers take the script's size, so its images are held at it too.
    SetReferenceSize(e, ScriptSize(e.header));
    return AllocateBuffers(e, e.width, e.height);
}

// Images embedded in the script are held at ReferenceSize of the header and the requested size,
// which may differ from the script's own size.
bool InitBuffersAt(Engine& e, int32_t width, int32_t height) {
    SetReferenceSize(e, ReferenceSize(e.header, {width, height}));
    return AllocateBuffers(e, width, height);
}

// Buffers are released before the records, and the header's width and height are zeroed, so
// HasScript reports no script afterwards.
void Finish(Engine& e) {
    ReleaseBuffers(e);
    ReleaseRecords(e);
    e.bufferCount = 0;
    ForgetScriptSize(e);
}

std::string WorkCutText(const Engine& e) {
    return "the work limit stopped " + RecordText(e, e.workReport.record) +
           " before it finished; the image is incomplete";
}

// A run the work limit cut short still hands over its image.
bool RunWasWhole(Engine& e) { return !e.workReport.cut || Fail(e, Status::kWorkLimit, WorkCutText(e)); }

// The buffer check comes before the pointer check, so a call made before init_buffers reports
// kCallOrder even with null pixels.
bool Execute(Engine& e, void* pixels) {
    if (!e.canvas) return Fail(e, Status::kCallOrder, "no buffers: make them before running the script");
    if (!Given(e, pixels, "pixels")) return false;
    ExecuteScript(e, static_cast<uint8_t*>(pixels));
    // ExecuteScript has already copied the canvas into the caller's pixels, so a run cut by the
    // work limit fails while still handing over its image.
    return RunWasWhole(e);
}

// The size is checked against the limits before HoldImage allocates buffers of that size.
bool SetImage(Engine& e, const void* pixels, int32_t width, int32_t height) {
    if (!NeedScript(e) || !Given(e, pixels, "pixels") || !CheckImageSize(e, width, height, "the image")) return false;
    return HoldImage(e, static_cast<const uint8_t*>(pixels), width, height);
}

bool Run(Engine& e) {
    if (!e.canvas) return Fail(e, Status::kCallOrder, "no buffers: make them before running the script");
    RunScriptInCanvas(e);
    return RunWasWhole(e);
}

// Release is declared only after InitBuffersAt succeeds; from then on the buffers are released on
// every return and on any exception.
bool Render(Engine& e, void* pixels, int32_t width, int32_t height) {
    // Fresh buffers for every render, so that one render never sees
    // another's leftovers, released however the run ends. The run writes the
    // caller's pixels only once it is over.
    if (!NeedScript(e) || !Given(e, pixels, "pixels") || !InitBuffersAt(e, width, height)) return false;
    struct Release {
        Engine& e;
        ~Release() { ReleaseBuffers(e); }
    } release{e};
    ExecuteScript(e, static_cast<uint8_t*>(pixels));
    return RunWasWhole(e);
}

// ExecuteScriptOnImage releases its own buffers, so Apply leaves the engine without buffers
// whatever happens.
bool Apply(Engine& e, void* pixels, int32_t width, int32_t height) {
    if (!NeedScript(e) || !Given(e, pixels, "pixels") || !CheckImageSize(e, width, height, "the image")) return false;
    return ExecuteScriptOnImage(e, static_cast<uint8_t*>(pixels), width, height) && RunWasWhole(e);
}

// Both bounds are inclusive: with least 1 and most kMaxHeight, a max_height of 0 fails and
// kMaxHeight itself passes.
bool CheckLimit(Engine& e, int64_t value, int64_t least, int64_t most, const char* name) {
    if (value >= least && value <= most) return true;
    return Fail(e, Status::kBadArgument, std::string(name) + " " + std::to_string(value) + " is outside " +
                                             std::to_string(least) + " .. " + std::to_string(most));
}

// Every field is checked before any is stored, so a call with one bad field leaves all limits as
// they were.
bool SetLimits(Engine& e, const vyx_limits& l) {
    if (!CheckLimit(e, l.max_width, 1, INT32_MAX, "max_width") ||
        !CheckLimit(e, l.max_height, 1, kMaxHeight, "max_height") ||
        !CheckLimit(e, l.max_pixels, 1, INT64_MAX, "max_pixels") ||
        !CheckLimit(e, l.max_records, 1, kMaxRecords, "max_records") ||
        !CheckLimit(e, l.max_layers, 1, kMaxLayers, "max_layers") ||
        !CheckLimit(e, l.max_image_bytes, 0, INT64_MAX, "max_image_bytes") ||
        !CheckLimit(e, l.max_memory_bytes, 1, INT64_MAX, "max_memory_bytes")) {
        return false;
    }
    e.limits = {l.max_width, l.max_height, l.max_pixels, l.max_records, l.max_layers, l.max_image_bytes,
                l.max_memory_bytes};
    // The work limit is taken as given: 0 is the default budget, a negative value means no limit.
    e.workLimit = l.work_units;
    return true;
}

// The bounds test never adds to the cursor: with memorySize 100, cursor 90 and length 20, 20 <=
// 100 but 90 > 80, so the read fails and the cursor stays at 90.
bool ReadMemoryChecked(Engine& e, void* destination, uint32_t length) {
    if (!e.memoryBase) return Fail(e, Status::kCallOrder, "no script in memory to read");
    if (length > e.memorySize || e.memoryCursor > e.memorySize - length) {
        return Fail(e, Status::kTruncated, "the script in memory ends at byte " + std::to_string(e.memorySize));
    }
    // The destination is needed only when bytes are copied, so a read of length 0 with a null
    // destination succeeds.
    if (length > 0 && !Given(e, destination, "destination")) return false;
    if (length > 0) std::memcpy(destination, e.memoryBase + e.memoryCursor, length);
    e.memoryCursor += length;
    return true;
}

// The same bounds test as ReadMemoryChecked; the cursor moves forward only when the skip fits.
bool SkipMemory(Engine& e, uint32_t offset) {
    if (!e.memoryBase) return Fail(e, Status::kCallOrder, "no script in memory to read");
    if (offset > e.memorySize || e.memoryCursor > e.memorySize - offset) {
        return Fail(e, Status::kTruncated, "the script in memory ends at byte " + std::to_string(e.memorySize));
    }
    e.memoryCursor += offset;
    return true;
}

// The engine behind a const handle, for calls that only read but still
// record why they failed.
Engine& Mutable(const vyx_engine* engine) { return *const_cast<vyx_engine*>(engine); }

}  // namespace

extern "C" {

// The texts follow the order of the Status enum; any number outside it gets the unknown text.
const char* vyx_status_text(int status) {
    switch (status) {
        case VYX_STATUS_OK: return "done";
        case VYX_STATUS_TRUNCATED: return "the script is truncated";
        case VYX_STATUS_BAD_HEADER: return "not a VYX script, or a damaged header";
        case VYX_STATUS_UNKNOWN_EFFECT: return "an effect id that does not exist";
        case VYX_STATUS_BAD_RECORD: return "a damaged effect record";
        case VYX_STATUS_OVER_LIMIT: return "a size or count over one of the engine's limits";
        case VYX_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VYX_STATUS_FILE_ERROR: return "a file could not be read or written";
        case VYX_STATUS_JPEG_ERROR: return "a damaged or unsupported JPEG file";
        case VYX_STATUS_WORK_LIMIT: return "the work limit cut the run short";
        case VYX_STATUS_CALL_ORDER: return "a call out of order";
        case VYX_STATUS_BAD_ARGUMENT: return "a bad argument";
        default: return "an unknown status";
    }
}

// bad_alloc is caught here because this call has no engine whose status could hold the failure;
// the caller gets a null handle.
vyx_engine* vyx_engine_new(void) {
    try {
        return new vyx_engine;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void vyx_engine_free(vyx_engine* engine) { delete engine; }

// The text is the engine's own string and can change with the next call that records or clears a
// failure.
const char* vyx_engine_last_error(const vyx_engine* engine) { return engine ? engine->error.c_str() : ""; }

int vyx_engine_get_limits(const vyx_engine* engine, vyx_limits* limits) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    // Even a read-only query records its failure in the engine, which is why the const handle is
    // made mutable.
    Engine& e = Mutable(engine);
    return Guarded(e, [&] {
        if (!Given(e, limits, "limits")) return false;
        const Limits& l = e.limits;
        *limits = {l.maxWidth, l.maxHeight, l.maxPixels, l.maxRecords, l.maxLayers, l.maxImageBytes, l.maxMemoryBytes,
                   e.workLimit};
        return true;
    });
}

int vyx_engine_set_limits(vyx_engine* engine, const vyx_limits* limits) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return Given(*engine, limits, "limits") && SetLimits(*engine, *limits); });
}

// The script is remembered and the cursor set to where the header ends, so memory reads can go on
// from there.
int vyx_engine_read_header(vyx_engine* engine, const void* bytes, size_t size, vyx_script_header* header) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = *engine;
    return Guarded(e, [&] {
        // As in LoadFromMemory, a null script is accepted only when its size is 0.
        if (size > 0 && !Given(e, bytes, "script")) return false;
        RememberScript(e, bytes, size);
        ScriptBytes in{e.memoryBase, size, 0};
        const bool ok = ReadHeaderInto(e, in, header);
        e.memoryCursor = static_cast<uint32_t>(in.pos);
        return ok;
    });
}

// A header from a file leaves the memory script and its cursor untouched.
int vyx_engine_read_header_file(vyx_engine* engine, const char* path, vyx_script_header* header) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = *engine;
    return Guarded(e, [&] {
        std::vector<uint8_t> content;
        if (!ReadFile(e, path, content)) return false;
        ScriptBytes in{content.data(), content.size(), 0};
        return ReadHeaderInto(e, in, header);
    });
}

int vyx_engine_load(vyx_engine* engine, const void* bytes, size_t size) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return LoadFromMemory(*engine, bytes, size); });
}

int vyx_engine_load_file(vyx_engine* engine, const char* path) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return LoadFromFile(*engine, path); });
}

int vyx_engine_script_size(const vyx_engine* engine, int32_t* width, int32_t* height) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = Mutable(engine);
    return Guarded(e, [&] {
        if (!Given(e, width, "width") || !Given(e, height, "height")) return false;
        // A script built only with AddEffect has no width, so it counts as not loaded here.
        if (e.header[kHeaderWidth] == 0) return Fail(e, Status::kCallOrder, "no script is loaded");
        *width = e.header[kHeaderWidth];
        *height = e.header[kHeaderHeight];
        return true;
    });
}

int vyx_engine_record_count(const vyx_engine* engine, int32_t* count) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = Mutable(engine);
    // The comma expression stores the count and yields true, which keeps the pointer check and the
    // store in a single expression.
    return Guarded(e, [&] { return Given(e, count, "count") && (*count = static_cast<int32_t>(e.records.size()), true); });
}

int vyx_engine_record_words(const vyx_engine* engine, int32_t record, int32_t* words) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = Mutable(engine);
    return Guarded(e, [&] {
        if (!Given(e, words, "words") || !CheckRecord(e, record)) return false;
        *words = static_cast<int32_t>(e.records[record].size());
        return true;
    });
}

int vyx_engine_add_effect(vyx_engine* engine, int32_t effect_id, int32_t tileable) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return AddEffect(*engine, effect_id, tileable); });
}

int vyx_engine_get_word(const vyx_engine* engine, int32_t record, int32_t word, int32_t* value) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = Mutable(engine);
    return Guarded(e, [&] {
        if (!Given(e, value, "value") || !CheckWord(e, record, word)) return false;
        *value = e.records[record][word];
        return true;
    });
}

// Range checks come before the pointer check, so a bad range is reported even when words is null.
int vyx_engine_get_words(const vyx_engine* engine, int32_t record, int32_t first, int32_t count, int32_t* words) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = Mutable(engine);
    return Guarded(e, [&] {
        if (!CheckRecord(e, record)) return false;
        const int64_t size = static_cast<int64_t>(e.records[record].size());
        // The sum is formed in 64 bits so a large count cannot overflow. With 12 words, first 5
        // and count 10 give 15 > 12 and fail; first 2 and count 10 fit.
        if (first < 0 || count < 0 || int64_t{first} + count > size) {
            return Fail(e, Status::kBadArgument, RecordText(e, record) + " has words 0 to " + std::to_string(size - 1) +
                                                     "; " + std::to_string(count) + " words from word " +
                                                     std::to_string(first) + " do not fit");
        }
        if (count > 0 && !Given(e, words, "words")) return false;
        if (count > 0) std::memcpy(words, e.records[record].data() + first, static_cast<size_t>(count) * sizeof(int32_t));
        return true;
    });
}

// Any word can be written, the size and id words included; RunEffect skips a record that is
// shorter than the kind its id now names.
int vyx_engine_set_word(vyx_engine* engine, int32_t record, int32_t word, int32_t value) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = *engine;
    return Guarded(e, [&] { return CheckWord(e, record, word) && (e.records[record][word] = value, true); });
}

int vyx_engine_get_tileable(const vyx_engine* engine, int32_t record, int32_t* tileable) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = Mutable(engine);
    return Guarded(e, [&] {
        if (!Given(e, tileable, "tileable") || !CheckRecord(e, record)) return false;
        *tileable = e.flags[record];
        return true;
    });
}

// The value is narrowed to a byte; RunEffectList treats any nonzero byte as tileable.
int vyx_engine_set_tileable(vyx_engine* engine, int32_t record, int32_t tileable) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = *engine;
    return Guarded(e, [&] { return CheckRecord(e, record) && (e.flags[record] = static_cast<uint8_t>(tileable), true); });
}

// Finish cannot fail, so the call returns 0 unless it throws.
int vyx_engine_clear(vyx_engine* engine) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return Finish(*engine), true; });
}

int vyx_engine_render(vyx_engine* engine, void* pixels, int32_t width, int32_t height) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return Render(*engine, pixels, width, height); });
}

int vyx_engine_apply(vyx_engine* engine, void* pixels, int32_t width, int32_t height) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return Apply(*engine, pixels, width, height); });
}

// 0 x 0 means the script's own size and needs a script; any other size is allocated as given, even
// with no script loaded.
int vyx_engine_init_buffers(vyx_engine* engine, int32_t width, int32_t height) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = *engine;
    return Guarded(e, [&] {
        if (width == 0 && height == 0) return NeedScript(e) && InitBuffers(e);
        return InitBuffersAt(e, width, height);
    });
}

// Execute needs buffers from init_buffers, set_image or an earlier call; it does not allocate any
// itself.
int vyx_engine_execute(vyx_engine* engine, void* pixels) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return Execute(*engine, pixels); });
}

int vyx_engine_run(vyx_engine* engine) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return Run(*engine); });
}

int vyx_engine_free_buffers(vyx_engine* engine) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return ReleaseBuffers(*engine), true; });
}

int vyx_engine_set_image(vyx_engine* engine, const void* pixels, int32_t width, int32_t height) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return SetImage(*engine, pixels, width, height); });
}

// Points at the canvas, or is null without buffers; the pointer stops being valid once the buffers
// are released.
const void* vyx_engine_image(const vyx_engine* engine) { return engine ? engine->canvas : nullptr; }

// Any value is stored; the budget built from it is used from the next run on.
int vyx_engine_set_work_limit(vyx_engine* engine, int64_t units) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return engine->workLimit = units, true; });
}

// Not wrapped in Guarded, so the last error is kept; either output pointer may be null, and the
// answer is VYX_STATUS_WORK_LIMIT when the last run was cut.
int vyx_engine_work_report(const vyx_engine* engine, int32_t* record, int32_t* effect_id) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    const WorkReport& report = engine->workReport;
    if (record) *record = report.record;
    if (effect_id) *effect_id = report.effectId;
    return report.cut ? VYX_STATUS_WORK_LIMIT : VYX_STATUS_OK;
}

int vyx_engine_set_message_hook(vyx_engine* engine, VYX_MessageHook hook, void* context) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    engine->messageHook = hook;
    engine->messageContext = context;
    return VYX_STATUS_OK;
}

int vyx_engine_jpeg_size_file(vyx_engine* engine, const char* path, int32_t* width, int32_t* height) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = *engine;
    return Guarded(e, [&] {
        return Given(e, width, "width") && Given(e, height, "height") && JpegFileSize(e, path, *width, *height);
    });
}

// The file's size is read first and must equal the size given, so the decoder never writes past
// the caller's buffer of width x height pixels.
int vyx_engine_load_jpeg_file(vyx_engine* engine, const char* path, void* pixels, int32_t width, int32_t height) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = *engine;
    return Guarded(e, [&] {
        int32_t fileWidth = 0, fileHeight = 0;
        if (!JpegFileSize(e, path, fileWidth, fileHeight)) return false;
        if (fileWidth != width || fileHeight != height) {
            return Fail(e, Status::kBadArgument, std::string(path) + " is " + SizeText(fileWidth, fileHeight) +
                                                     ", not the " + SizeText(width, height) + " given");
        }
        return LoadJpegFile(e, path, pixels);
    });
}

int vyx_engine_save_bmp(vyx_engine* engine, const char* path, const void* pixels, int32_t width, int32_t height) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return SaveBmp(*engine, path, pixels, width, height); });
}

int vyx_engine_save_jpeg(vyx_engine* engine, const char* path, const void* pixels, int32_t width, int32_t height) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return SaveJpeg(*engine, path, pixels, width, height); });
}

// The pixels are released with std::free and the struct zeroed, so freeing the same image a second
// time frees a null pointer.
void vyx_image_free(vyx_image* image) {
    if (!image) return;
    std::free(image->pixels);
    *image = {nullptr, 0, 0};
}

// No handle is given, so a temporary engine holds the status for this one call and is deleted when
// it returns.
int vyx_jpeg_size(const void* bytes, size_t size, int32_t* width, int32_t* height) {
    if (!width || !height) return VYX_STATUS_BAD_ARGUMENT;
    std::unique_ptr<Engine> quiet(new (std::nothrow) Engine);
    if (!quiet) return VYX_STATUS_OUT_OF_MEMORY;
    // Only the status is wanted: no message goes to standard error.
    quiet->messageHook = [](const char*, const char*, void*) {};
    return Guarded(*quiet, [&] { return JpegMemorySize(*quiet, bytes, size, *width, *height); });
}

// On success the caller owns the decoded pixels and releases them with vyx_image_free.
int vyx_engine_decode_jpeg(vyx_engine* engine, const void* bytes, size_t size, uint32_t flags, vyx_image* image) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    Engine& e = *engine;
    return Guarded(e, [&] {
        if (!Given(e, image, "image")) return false;
        DecodedImage decoded;
        if (!DecodeJpeg(e, bytes, size, (flags & VYX_JPEG_STOP_AT_DAMAGE) != 0, decoded)) return false;
        *image = {decoded.pixels, decoded.width, decoded.height};
        return true;
    });
}

int vyx_engine_read_memory(vyx_engine* engine, void* destination, uint32_t length) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return ReadMemoryChecked(*engine, destination, length); });
}

int vyx_engine_skip_memory(vyx_engine* engine, uint32_t offset) {
    if (!engine) return VYX_STATUS_BAD_ARGUMENT;
    return Guarded(*engine, [&] { return SkipMemory(*engine, offset); });
}

// The described interface over the process-wide engine. Its calls keep
// their results as they always were; scripts in memory have no known length.

int32_t VYX_GetVersion(void) { return VYX_VERSION; }

// The tables are rebuilt on every call; records already loaded stay, but the header size is
// forgotten, so HasScript depends on the records alone.
vyx_bool VYX_Initialize(void) {
    Engine& e = TheEngine();
    BuildLookupTables(e.tables);
    e.bufferCount = 0;
    ForgetScriptSize(e);
    return 1;
}

vyx_bool VYX_ReadScriptHeaderFromFile(const char* fileName, void* header100) {
    Engine& e = TheEngine();
    return Succeeded(Guarded(e, [&] {
        std::vector<uint8_t> content;
        if (!ReadFile(e, fileName, content)) return false;
        ScriptBytes in{content.data(), content.size(), 0};
        return ReadHeaderInto(e, in, header100);
    }));
}

vyx_bool VYX_ReadScriptHeaderFromMemory(const void* script, void* header100) {
    Engine& e = TheEngine();
    return Succeeded(Guarded(e, [&] {
        if (!Given(e, script, "script")) return false;
        // No length is known for these scripts, so reads are bounded by kUnboundedSize rather than
        // by the caller's buffer.
        RememberScript(e, script, kUnboundedSize);
        ScriptBytes in{e.memoryBase, kUnboundedSize, 0};
        const bool ok = ReadHeaderInto(e, in, header100);
        e.memoryCursor = static_cast<uint32_t>(in.pos);
        return ok;
    }));
}

vyx_bool VYX_LoadScriptFromFile(const char* fileName) {
    Engine& e = TheEngine();
    return Succeeded(Guarded(e, [&] { return LoadFromFile(e, fileName); }));
}

vyx_bool VYX_LoadScriptFromMemory(const void* script) {
    Engine& e = TheEngine();
    return Succeeded(Guarded(e, [&] { return LoadFromMemory(e, script, kUnboundedSize); }));
}

vyx_bool VYX_AddEffect(int32_t effectId, int32_t tileable) {
    Engine& e = TheEngine();
    return Succeeded(Guarded(e, [&] { return AddEffect(e, effectId, tileable); }));
}

// A failed lookup returns 0, the same as a word that holds 0; only the engine's status tells the
// two apart.
int32_t VYX_GetEffectValue(int32_t recordIndex, int32_t wordIndex) {
    Engine& e = TheEngine();
    int32_t value = 0;
    Guarded(e, [&] { return CheckWord(e, recordIndex, wordIndex) && (value = e.records[recordIndex][wordIndex], true); });
    return value;
}

void VYX_SetEffectValue(int32_t recordIndex, int32_t wordIndex, int32_t value) {
    Engine& e = TheEngine();
    Guarded(e, [&] { return CheckWord(e, recordIndex, wordIndex) && (e.records[recordIndex][wordIndex] = value, true); });
}

vyx_bool VYX_InitBuffers(void) {
    Engine& e = TheEngine();
    return Succeeded(Guarded(e, [&] { return InitBuffers(e); }));
}

vyx_bool VYX_InitBuffers_WH(int32_t width, int32_t height) {
    Engine& e = TheEngine();
    return Succeeded(Guarded(e, [&] { return InitBuffersAt(e, width, height); }));
}

// The status is dropped; callers find out about a failure from the engine's error and work report.
void VYX_ExecuteScript(void* pixels) {
    Engine& e = TheEngine();
    Guarded(e, [&] { return Execute(e, pixels); });
}

// Unlike vyx_engine_apply, a work limit cut is not checked here, so a run that was cut short still
// returns 1.
vyx_bool VYX_ExecuteScriptOnImage(void* pixels, int32_t width, int32_t height) {
    Engine& e = TheEngine();
    // A run the work limit cut short still succeeded here, as it always has.
    const int status = Guarded(e, [&] {
        return Given(e, pixels, "pixels") && ExecuteScriptOnImage(e, static_cast<uint8_t*>(pixels), width, height);
    });
    return Succeeded(status);
}

// Runs without Guarded, so an exception thrown during the release is not caught here.
void VYX_Finish(void) {
    Engine& e = TheEngine();
    StartCall(e);
    Finish(e);
    // Nothing of the caller's script may be read once the engine is done.
    RememberScript(e, nullptr, 0);
    e.memoryCursor = 0;
}

void VYX_SetMessageHook(VYX_MessageHook hook, void* context) {
    Engine& e = TheEngine();
    e.messageHook = hook;
    e.messageContext = context;
}

// Stored without a check, as vyx_engine_set_work_limit does.
void VYX_SetWorkLimit(int64_t units) { TheEngine().workLimit = units; }

// Returns 1 when the last run was cut; either output pointer may be null.
vyx_bool VYX_GetWorkReport(int32_t* cutRecord, int32_t* cutEffectId) {
    const WorkReport& report = TheEngine().workReport;
    if (cutRecord) *cutRecord = report.record;
    if (cutEffectId) *cutEffectId = report.effectId;
    return report.cut ? 1 : 0;
}

// Copies length bytes from the cursor and advances it; only a missing script or destination stops
// the call, as no length is checked.
void ReadMemory(void* destination, uint32_t length) {
    Engine& e = TheEngine();
    // After VYX_Finish, or before any script, there is nothing to read.
    if (!e.memoryBase || !destination) return;
    std::memcpy(destination, e.memoryBase + e.memoryCursor, length);
    e.memoryCursor += length;
}

// The offset is added to the cursor, so it moves forward relative to where it is rather than to an
// absolute position.
void SetMemoryPointer(uint32_t offset) { TheEngine().memoryCursor += offset; }

}  // extern "C"
