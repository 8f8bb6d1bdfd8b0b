// vyx render: one script to one image file.
#include <charconv>
#include <cstdio>

#include "commands.h"
#include "engine/script_format.h"
#include "files.h"
#include "image_output.h"
#include "input_files.h"
#include "progress.h"
#include "script_session.h"

namespace vyx::tool {
namespace {

// Only a whole positive decimal number passes: "640" is accepted, while "64a", "0", "-5" and a
// value too large for int32_t all fail.
bool ParseDimension(std::string_view text, int32_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value > 0;
}

// The bar, if any, is finished before the caller reports an error. `cut`
// tells whether the work limit cut the run short. The image stays in the
// engine's canvas and the encoders read it from there: the run's buffers are
// all the memory the image takes.
bool RenderAndWrite(const RenderOptions& o, api::Engine& engine, ImageFormat format, int32_t width, int32_t height,
                    bool& cut, WorkCut& where, std::string& error) {
    // Two steps, rendering and then writing. The object is destroyed on every return path, and
    // that is what finishes the bar.
    Progress progress(ProgressStyleFor(o.quiet), "vyx render", 2, "steps");
    try {
        engine.InitBuffers(width, height);
        cut = !engine.Run();
        where = engine.LastCut();
    } catch (const api::Error& e) {
        // An engine error from sizing or running is reported under the script's name, and the
        // function returns with nothing written.
        return error = ScriptError(InputName(o.script), e), false;
    }
    progress.Step("rendered " + SizeText(width, height));
    const bool stream = IsStreamOutput(o.output);
    // The rows point into the engine's canvas, so the engine must keep it until WriteImageFile
    // returns, which is why Clear comes only after a successful write.
    const PixelRows image{engine.Image(), width, height};
    // Folders are prepared only for a file output; a stream output has no folder to make.
    if ((!stream && !PrepareFolder(OutputFolder(o.output), error)) ||
        !WriteImageFile(o.output, format, image, error, o.pngLevel)) {
        return false;
    }
    engine.Clear();
    progress.Step("wrote " + (IsStandardStream(o.output) ? "standard output" : o.output));
    return true;
}

}  // namespace

// Returns `status`, so callers can end with return Fail(...); the message reads "vyx <command>:
// <message>".
int Fail(const std::string& command, const std::string& message, int status) {
    std::fprintf(stderr, "vyx %s: %s\n", command.c_str(), message.c_str());
    return status;
}

bool ParseSize(const std::string& text, int32_t& width, int32_t& height, std::string& error) {
    // The text is split at the first x or X: "640x480" gives 640 and 480. "640x" and "x480" leave
    // one side empty, and "640x480x2" leaves "480x2"; each of these fails.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos || !ParseDimension(std::string_view(text).substr(0, x), width) ||
        !ParseDimension(std::string_view(text).substr(x + 1), height)) {
        return error = "bad --size '" + text + "': expected WIDTHxHEIGHT, both positive (e.g. 640x480)", false;
    }
    // A size can be well formed and still too large for the engine, so it is checked again here
    // with a message of its own.
    if (!IsUsableImageSize(width, height)) {
        return error = "bad --size '" + text + "': the engine cannot hold an image of " + SizeText(width, height),
               false;
    }
    return true;
}

int RunRender(const RenderOptions& o) {
    const std::string self = "render";
    std::string error;
    ImageFormat format{};
    int32_t width = 0, height = 0;
    // Every option value is checked before any file is read, and a bad value exits with kExitUsage
    // rather than kExitFailed.
    if (!FormatOfOutput(o.output, format, error)) return Fail(self, error, kExitUsage);
    if (!o.size.empty() && !ParseSize(o.size, width, height, error)) return Fail(self, error, kExitUsage);
    int64_t workLimit = 0;
    if (!ReadWorkLimit(o.workLimit, workLimit, error)) return Fail(self, error, kExitUsage);
    int64_t memoryLimit = 0;
    if (!ReadMemoryLimit(o.maxMemory, memoryLimit, error)) return Fail(self, error, kExitUsage);
    const bool stream = IsStreamOutput(o.output);
    const std::string folder = stream ? "" : OutputFolder(o.output);
    // A stream output must accept binary data, and a file output must have a folder that can be
    // created; both are checked before the script is loaded.
    if (stream ? !CheckBinaryOutput(o.output, error) : !CanCreateFolder(folder, error)) {
        return Fail(self, error, kExitFailed);
    }
    InputFiles inputs;
    inputs.Add(o.script);
    if (!o.inPlace && !inputs.CheckNotAnInput(o.output, error)) return Fail(self, error, kExitFailed);
    LoadedScript script;
    if (!StartLibrary(error) || !LoadScriptToRun(o.script, workLimit, memoryLimit, script, error)) {
        return Fail(self, error, kExitFailed);
    }
    // Without --size the size comes from the script header, and it gets the same check that --size
    // gets.
    if (o.size.empty()) {
        width = script.width;
        height = script.height;
        if (!IsUsableImageSize(width, height)) {
            return Fail(self,
                        InputName(o.script) + ": the script's size " + SizeText(width, height) + " cannot be rendered",
                        kExitFailed);
        }
    }
    RemoveStaleTemporaries({o.output});
    bool cut = false;
    WorkCut where;
    // As in WriteCreatingFolders, a NewFolders for the output folder is in scope while
    // RenderAndWrite prepares that folder and writes the image.
    const NewFolders madeForImage(folder);
    if (!RenderAndWrite(o, *script.engine, format, width, height, cut, where, error)) {
        return Fail(self, error, kExitFailed);
    }
    if (!stream) SayWhereOnTerminal(o.quiet, "vyx render: wrote " + o.output);
    // A cut run has still written its image; the run then ends with a warning and kExitWorkLimit
    // instead of kExitOk.
    if (cut) {
        return Fail(self, "warning: " + WorkCutText(InputName(o.script), where) + "; " + kRaiseWorkLimit,
                    kExitWorkLimit);
    }
    return kExitOk;
}

}  // namespace vyx::tool
