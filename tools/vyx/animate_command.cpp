// vyx animate: one script rendered frame after frame while one parameter
// word moves by a fixed step.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "animated_webp.h"
#include "commands.h"
#include "engine/kinds.h"
#include "engine/script_format.h"
#include "files.h"
#include "image_output.h"
#include "input_files.h"
#include "progress.h"
#include "script_session.h"

namespace vyx::tool {
namespace {

namespace fs = std::filesystem;

const std::string kAnimate = "animate";

// One animated WebP file: a .webp name, or a stream (standard output, a pipe,
// a device), which takes one file only.
bool IsWebpName(const std::string& path) {
    // A stream can hold only one file, so it is treated as one WebP rather than as a folder of PNG
    // frames.
    if (IsStreamOutput(path)) return true;
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension == ".webp";
}

// The parameter words that may move: words 3 and up, and for records that
// carry an image only those between its length word and its stored length.
bool CheckWord(const AnimateOptions& o, const LoadedScript& script, std::string& error) {
    // Checked first, because the record's id word is only read after the record is known to exist.
    if (o.record < 0 || o.record >= script.records) {
        return error = "--record " + std::to_string(o.record) + " is not a record of " + InputName(o.script) +
                       " (it has " + std::to_string(script.records) + ", numbered from 0)",
               false;
    }
    const EffectKind* kind = FindEffectKind(script.engine->Word(o.record, kRecordId));
    const bool carriesImage = CarriesImage(kind->id);
    // For image-carrying records, the words that may move lie strictly between the image's
    // parameter-bytes word and its packed length word. Other kinds allow every word from
    // kFirstParameterWord to the record's last word.
    const int32_t first = carriesImage ? kImageParameterBytesWord + 1 : kFirstParameterWord;
    const int32_t last = carriesImage ? kPackedLengthWord - 1 : kind->size / 4 - 1;
    if (o.word < first || o.word > last) {
        return error = "--word " + std::to_string(o.word) + " is not a parameter word of record " +
                       std::to_string(o.record) + " (" + std::string(kind->name) + ": words " + std::to_string(first) +
                       " to " + std::to_string(last) + ")",
               false;
    }
    return true;
}

std::string FrameName(const std::string& folder, int32_t frame, int32_t frames) {
    // Uses at least four digits, more when the frame count needs them: 12345 frames give five.
    // Frame 7 of 100 becomes "0007", so the names sort in frame order.
    const size_t digits = std::max<size_t>(4, std::to_string(frames).size());
    std::string number = std::to_string(frame);
    // Since frame never exceeds frames, the number is never longer than `digits`, and the count of
    // zeros cannot underflow.
    number.insert(0, digits - number.size(), '0');
    return (fs::path(folder) / ("frame-" + number + ".png")).string();
}

std::vector<std::string> OutputNames(const AnimateOptions& o) {
    if (IsWebpName(o.output)) return {o.output};
    std::vector<std::string> names;
    // Frames are numbered from 1, matching the names RenderFrames writes.
    for (int32_t n = 1; n <= o.frames; ++n) names.push_back(FrameName(o.output, n, o.frames));
    return names;
}

// Frames the work limit cut short, with where it did.
using CutFrames = std::vector<std::pair<int32_t, WorkCut>>;

// One engine renders every frame in order: the script's generators carry
// their state from frame to frame.
bool RenderFrames(const AnimateOptions& o, LoadedScript& script, CutFrames& cuts, std::string& error) {
    api::Engine& engine = *script.engine;
    engine.InitBuffers();
    const bool webp = IsWebpName(o.output);
    AnimatedWebp animation(script.width, script.height, o.fps);
    // Read once before the first SetWord, so every frame's value is computed from the script's own
    // value and not from the previous frame's.
    const int32_t base = engine.Word(o.record, o.word);
    Progress progress(ProgressStyleFor(o.quiet), "vyx animate", static_cast<size_t>(o.frames), "frames");
    for (int32_t n = 1; n <= o.frames; ++n) {
        engine.SetWord(o.record, o.word, WordOfFrame(base, o.step, n));
        // The frame stays in the engine's canvas, read from there.
        if (!engine.Run()) cuts.emplace_back(n, engine.LastCut());
        const PixelRows frame{engine.Image(), script.width, script.height};
        const std::string name = webp ? o.output : FrameName(o.output, n, o.frames);
        const bool stored = webp ? animation.Add(frame, error) : WriteImageFile(name, ImageFormat::kPng, frame, error);
        // Stops at the first failed write; frames already written stay on disk.
        if (!stored) return false;
        progress.Step(webp ? "frame " + std::to_string(n) : name);
    }
    std::vector<uint8_t> file;
    // Only the WebP path has more to do: it assembles the animation and writes it. PNG frames are
    // already written at this point.
    return !webp || (animation.Finish(file, error) && WriteOutputFile(o.output, file, error));
}

}  // namespace

// Unsigned arithmetic wraps modulo 2^32 instead of overflowing a signed value. For example, base
// 10, step -3 and frame 5 give 10 + 4 × (-3) = -2. Frame 1 always gives `base`.
int32_t WordOfFrame(int32_t base, int32_t step, int32_t frame) {
    return static_cast<int32_t>(static_cast<uint32_t>(base) +
                                static_cast<uint32_t>(frame - 1) * static_cast<uint32_t>(step));
}

int Animate(const AnimateOptions& o, std::string& error) {
    const bool webp = IsWebpName(o.output);
    // An output with an extension is refused unless it is a WebP name or an existing folder,
    // because frames go into a folder named by the output.
    if (!webp && !fs::path(o.output).extension().empty() && !fs::is_directory(o.output)) {
        error = o.output + ": animate writes numbered PNG files into a folder, or one .webp file";
        return kExitUsage;
    }
    int64_t workLimit = 0;
    if (!ReadWorkLimit(o.workLimit, workLimit, error)) return kExitUsage;
    int64_t memoryLimit = 0;
    if (!ReadMemoryLimit(o.maxMemory, memoryLimit, error)) return kExitUsage;
    InputFiles inputs;
    inputs.Add(o.script);
    const std::vector<std::string> outputs = OutputNames(o);
    // True when the output would replace an input; CheckNotAnInput has then set `error`.
    const auto replaces = [&](const std::string& output) { return !inputs.CheckNotAnInput(output, error); };
    if (!o.inPlace && std::any_of(outputs.begin(), outputs.end(), replaces)) return kExitFailed;
    const bool stream = IsStreamOutput(o.output);
    if (stream && !CheckBinaryOutput(o.output, error)) return kExitFailed;
    // A stream needs no folder. A WebP goes into the folder that contains it, and numbered frames
    // go into the output path itself.
    const std::string folder = stream ? "" : webp ? OutputFolder(o.output) : o.output;
    const NewFolders madeForFrames(folder);
    if (!folder.empty() && !PrepareFolder(folder, error)) return kExitFailed;
    LoadedScript script;
    if (!StartLibrary(error) || !LoadScriptToRun(o.script, workLimit, memoryLimit, script, error)) return kExitFailed;
    if (!IsUsableImageSize(script.width, script.height)) {
        error = InputName(o.script) + ": the script's size " + SizeText(script.width, script.height) +
                " cannot be rendered";
        return kExitFailed;
    }
    // Runs only after loading, because the record count and kinds come from the loaded script.
    if (!CheckWord(o, script, error)) return kExitUsage;
    CutFrames cuts;
    RemoveStaleTemporaries(outputs);
    bool rendered = false;
    // An api::Error thrown while rendering becomes a message naming the script, and `rendered`
    // stays false.
    try {
        rendered = RenderFrames(o, script, cuts, error);
    } catch (const api::Error& e) {
        error = ScriptError(InputName(o.script), e);
    }
    if (!rendered) return kExitFailed;
    if (!o.quiet && !stream) {
        const std::string written = webp ? o.output + " (" + std::to_string(o.frames) + " frames)"
                                         : FrameName(o.output, 1, o.frames) + " to " +
                                               fs::path(FrameName(o.output, o.frames, o.frames)).filename().string();
        std::fprintf(stderr, "vyx animate: wrote %s\n", written.c_str());
    }
    // With cuts, every frame has still been written; the result is a warning with kExitWorkLimit,
    // not a failure.
    if (cuts.empty()) return kExitOk;
    error = "warning: the work limit cut " + std::to_string(cuts.size()) + " of " + std::to_string(o.frames) +
            " frames short:";
    for (const auto& [n, where] : cuts) {
        error += "\n  " + WorkCutText(InputName(o.script) + ", frame " + std::to_string(n), where);
    }
    error += '\n';
    error += kRaiseWorkLimit;
    return kExitWorkLimit;
}

int RunAnimate(const AnimateOptions& o) {
    std::string error;
    const int status = Animate(o, error);
    // Any status other than kExitOk goes through Fail with the message, including the work-limit
    // warning.
    return status == kExitOk ? kExitOk : Fail(kAnimate, error, status);
}

}  // namespace vyx::tool
