/*
 * Reads the work-limit and memory-limit options, checks the library version, loads a compiled
 * script into an engine with those limits, and builds the tool's messages about scripts. Callers
 * parse both limits first and call StartLibrary before LoadScriptToRun, as RunRender does. A work
 * limit of 0 keeps the engine's default and -1 means no limit, while the memory limit is always a
 * byte count that caps both image bytes and total memory.
 */
#include "script_session.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "engine/kinds.h"
#include "engine_script.h"
#include "input_files.h"
#include "script_files.h"

namespace vyx::tool {
namespace {

// "none" (no limit) as a negative value, or a count of 1 or more.
bool WorkLimitOfText(std::string_view text, int64_t& limit) {
    // "none" gives -1; "500" gives 500; "0", "-3", "5k" and an empty string all fail.
    if (text == "none") return limit = -1, true;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1) return false;
    return limit = value, true;
}

int64_t MachineMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 when it cannot tell, and then memory is treated as unlimited.
    if (pages <= 0 || pageSize <= 0) return INT64_MAX;
    // The product is taken in uint64_t so it cannot overflow a long, and is then clamped to
    // INT64_MAX.
    const uint64_t bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    return static_cast<int64_t>(std::min<uint64_t>(bytes, INT64_MAX));
}

void LimitMemory(api::Engine& engine, int64_t bytes) {
    vyx_limits limits = engine.Limits();
    // Both caps get the same value; the engine's other limits are kept as they were.
    limits.max_image_bytes = limits.max_memory_bytes = bytes;
    engine.SetLimits(limits);
}

}  // namespace

bool StartLibrary(std::string& error) {
    // The version the library reports at run time must equal the VYX_VERSION the tool was built
    // against.
    if (VYX_GetVersion() != VYX_VERSION) return error = "the VYX library is of another version", false;
    return true;
}

bool ReadWorkLimit(const std::string& text, int64_t& limit, std::string& error) {
    limit = 0;
    if (text.empty()) {
        // Anything but a valid limit leaves the default, as in the library.
        const char* environment = std::getenv("VYX_WORK_LIMIT");
        // An unset variable, or one with a bad value, leaves 0, which is the engine's default.
        if (environment && !WorkLimitOfText(environment, limit)) limit = 0;
        return true;
    }
    if (WorkLimitOfText(text, limit)) return true;
    return error = "bad --work-limit '" + text + "': expected a count of 1 or more, or none", false;
}

bool ReadMemoryLimit(const std::string& text, int64_t& bytes, std::string& error) {
    // The default is 2 GiB.
    constexpr int64_t kDefaultMemoryLimit = int64_t{2} << 30;
    if (text.empty()) return bytes = kDefaultMemoryLimit, true;
    if (text == "none") return bytes = MachineMemoryBytes(), true;
    int64_t count = 0;
    const char* end = text.data() + text.size();
    const auto [rest, ec] = std::from_chars(text.data(), end, count);
    const std::string_view suffix(rest, static_cast<size_t>(end - rest));
    int shift = -1;
    if (suffix.empty()) shift = 0;
    else if (suffix == "K" || suffix == "k") shift = 10;
    else if (suffix == "M" || suffix == "m") shift = 20;
    else if (suffix == "G" || suffix == "g") shift = 30;
    // For example, "500M" reads 500 with a shift of 20, giving 524288000. "1.5G" fails because its
    // suffix is ".5G", and the upper bound keeps count << shift from overflowing.
    if (ec != std::errc() || shift < 0 || count < 1 || count > (INT64_MAX >> shift)) {
        return error = "bad --max-memory '" + text + "': expected bytes such as 4G or 500M, or none", false;
    }
    return bytes = count << shift, true;
}

bool LoadScriptToRun(const std::string& path, int64_t workLimit, int64_t memoryLimit, LoadedScript& script,
                     std::string& error) {
    std::vector<uint8_t> bytes;
    const std::string name = InputName(path);
    if (!ReadInputFile(path, ScriptLimit(), bytes, error)) {
        return error = name + ": cannot read the script (" + error + ")", false;
    }
    try {
        api::Engine engine;
        // The limits are set before loading, so loading is already bound by them.
        LimitMemory(engine, memoryLimit);
        engine.SetWorkLimit(workLimit);
        const ScriptHeader header = LoadScriptBytes(engine, bytes);
        script.width = header[kHeaderWidth];
        script.height = header[kHeaderHeight];
        script.records = header[kHeaderRecordCount];
        // The engine is moved into `script` only after the header has been read; a throw before
        // that point leaves `script` unchanged.
        script.engine = std::move(engine);
        return true;
    } catch (const api::Error& e) {
        return error = LoadFailure(path, bytes, e), false;
    }
}

std::string ScriptError(const std::string& file, const api::Error& error) { return file + ": " + error.what(); }

std::string LoadFailure(const std::string& path, std::span<const uint8_t> bytes, const api::Error& error) {
    // The compile hint is added only when the header was rejected, which is how a text script
    // passed in place of a compiled one shows up.
    const std::string hint = error.status() == VYX_STATUS_BAD_HEADER ? CompileHint(bytes, path) : "";
    return ScriptError(InputName(path), error) + hint;
}

std::string WorkCutText(const std::string& file, const WorkCut& cut) {
    const EffectKind* kind = FindEffectKind(cut.effectId);
    // An effect id the tool does not know is named "unknown effect", but its number is still
    // shown.
    const std::string name = kind ? std::string(kind->name) : "unknown effect";
    return file + ": the work limit stopped record " + std::to_string(cut.record) + " (" + name + ", effect " +
           std::to_string(cut.effectId) + ") before it finished";
}

const char* const kRaiseWorkLimit =
    "the image is incomplete; raise the limit with --work-limit N (units of work per run; the default is 2048 per "
    "pixel, at least 2^32) or --work-limit none";

// For example, "640 x 480".
std::string SizeText(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace vyx::tool
