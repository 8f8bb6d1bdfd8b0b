// vyx apply: one script over many photos, in several worker processes.
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>

#include "commands.h"
#include "files.h"
#include "image_output.h"
#include "input_files.h"
#include "progress.h"
#include "script_session.h"
#include "worker_processes.h"

namespace vyx::tool {
namespace {

namespace fs = std::filesystem;

const std::string kApply = "apply";

// Where each photo's result goes.
struct Plan {
    std::vector<std::string> photos;
    std::vector<std::string> outputs;
    ImageFormat format = ImageFormat::kPng;
    PngLevel pngLevel = PngLevel::kDefault;
};

bool ParseCount(std::string_view text, uint32_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// The cores this process may run on: a Slurm task or a container pinned to a
// few cores of a big machine gets as many workers as it has cores.
int DefaultJobs() {
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) return CPU_COUNT(&cores);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

bool IsPhotoName(const fs::path& name) {
    std::string extension = name.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return !name.filename().string().starts_with('.') &&
           (extension == ".jpg" || extension == ".jpeg" || extension == ".png" || extension == ".bmp");
}

// The photos a folder holds, in name order: its files (not those of its
// subfolders) named as photos are, hidden ones left out.
bool PhotosIn(const std::string& folder, std::vector<std::string>& photos, std::string& error) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsPhotoName(it->path().filename()) && it->is_regular_file(ec)) found.push_back(it->path().string());
    }
    if (ec) return error = folder + ": cannot read the folder (" + ec.message() + ")", false;
    if (found.empty()) {
        return error = folder + ": no photos in the folder (files named *.jpg, *.jpeg, *.png or *.bmp)", false;
    }
    std::sort(found.begin(), found.end());
    photos.insert(photos.end(), found.begin(), found.end());
    return true;
}

// Each folder among the photos stands for the photos in it.
bool ExpandFolders(std::vector<std::string>& photos, std::string& error) {
    std::vector<std::string> expanded;
    for (const std::string& photo : photos) {
        std::error_code ec;
        if (IsStandardStream(photo) || !fs::is_directory(photo, ec)) {
            expanded.push_back(photo);
        } else if (!PhotosIn(photo, expanded, error)) {
            return false;
        }
    }
    photos = std::move(expanded);
    return true;
}

// -o names one file: a single photo, and -o is neither a folder nor ends
// like one.
bool OutputIsFile(const ApplyOptions& o) {
    return o.photos.size() == 1 && !fs::is_directory(o.output) && !o.output.ends_with('/');
}

bool PlanSingleFile(const ApplyOptions& o, const std::vector<std::string>& selected, Plan& plan, std::string& error) {
    const bool hasExtension = !fs::path(o.output).extension().empty();
    if (!o.format.empty() && !hasExtension) {
        plan.format = *FormatNamed(o.format);
    } else if (!FormatOfOutput(o.output, plan.format, error)) {
        return false;
    } else if (!o.format.empty() && *FormatNamed(o.format) != plan.format) {
        return error = "--format " + o.format + " does not match the output file " + o.output, false;
    }
    plan.photos = selected;
    plan.outputs.assign(selected.size(), o.output);
    return true;
}

// Several photos need a folder: an -o that reads as an image file name would
// otherwise become a folder of that name.
bool CheckFolderName(const ApplyOptions& o, std::string& error) {
    ImageFormat format;
    std::string unused;
    if (fs::is_directory(o.output) || fs::path(o.output).extension().empty() ||
        !FormatOfOutput(o.output, format, unused)) {
        return true;
    }
    return error = "-o " + o.output + " names an image file, but " + std::to_string(o.photos.size()) +
                   " photos need a folder: give -o a folder name (e.g. -o out/)",
           false;
}

// Every photo's result is DIR/STEM.EXT; two photos with one stem would
// overwrite each other, whichever shard they fall in.
bool PlanFolder(const ApplyOptions& o, const std::vector<std::string>& selected, Plan& plan, std::string& error) {
    plan.format = o.format.empty() ? ImageFormat::kPng : *FormatNamed(o.format);
    const std::string extension(ExtensionOf(plan.format));
    std::map<std::string, std::string> photoOfName;
    for (const std::string& photo : o.photos) {
        const std::string name = fs::path(photo).stem().string() + extension;
        const auto [it, fresh] = photoOfName.emplace(name, photo);
        if (!fresh && it->second != photo) {
            return error = "photos " + it->second + " and " + photo + " would both be written as " + name, false;
        }
    }
    plan.photos = selected;
    for (const std::string& photo : selected) {
        plan.outputs.push_back((fs::path(o.output) / (fs::path(photo).stem().string() + extension)).string());
    }
    return true;
}

// Standard input is read once, for the script or for a single photo whose
// result has a name of its own; standard output takes a single result.
bool CheckStandardStreams(const ApplyOptions& o, bool toFile, std::string& error) {
    const auto fromInput = std::count_if(o.photos.begin(), o.photos.end(), IsStandardStream);
    if (fromInput > 0 && IsStandardStream(o.script)) {
        return error = "standard input (-) gives either the script or a photo, not both", false;
    }
    if (fromInput > 0 && (o.photos.size() > 1 || !toFile)) {
        return error = "a photo from standard input (-) must be the only photo, with -o FILE", false;
    }
    if (IsStandardStream(o.output) && o.photos.size() > 1) {
        return error = "-o - (standard output) takes the result of a single photo", false;
    }
    return true;
}

// A result never replaces a photo or the script unless --in-place: `apply
// look.vys photo.jpg -o photo.jpg` would lose the photo.
bool CheckNoPhotoReplaced(const ApplyOptions& o, const Plan& plan, std::string& error) {
    InputFiles inputs;
    inputs.Add(o.script);
    for (const std::string& photo : o.photos) inputs.Add(photo);
    return std::all_of(plan.outputs.begin(), plan.outputs.end(),
                       [&](const std::string& output) { return inputs.CheckNotAnInput(output, error); });
}

enum Stage { kDecode, kScript, kEncode };

class StageClock {
public:
    explicit StageClock(ItemResult& result) : result_(result) {}
    void Lap(Stage stage) {
        const auto now = std::chrono::steady_clock::now();
        result_.seconds[stage] += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

private:
    ItemResult& result_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

PhotoRules RulesOf(const ApplyOptions& o) { return {o.maxPixels, o.allowDamaged, o.autoOrient}; }

// The folder is made only for a result, so that a run in which every photo
// fails leaves none behind. Another run sharing the folder (a task of the
// same job array) may remove it while it is empty: it is then made again.
bool WriteResult(const std::string& output, ImageFormat format, PngLevel level, const PixelRows& image,
                 std::string& error) {
    try {
        const std::string folder = fs::path(output).parent_path().string();
        const auto prepared = [&] {
            std::error_code ec;
            return folder.empty() || fs::is_directory(folder, ec) || PrepareFolder(folder, error);
        };
        if (!prepared()) return false;
        if (WriteImageFile(output, format, image, error, level)) return true;
        std::error_code ec;
        return !folder.empty() && !fs::exists(folder, ec) && prepared() && WriteImageFile(output, format, image, error, level);
    } catch (const std::bad_alloc&) {
        return error = "not enough memory to encode the result (" + SizeText(image.width, image.height) + ")", false;
    }
}

// The photo put in the engine's buffers and its own memory handed back to
// the system (the tool's heap otherwise keeps freed memory) before the run;
// `image` keeps its size and loses its pixels.
bool RunInBuffers(api::Engine& engine, Image& image) {
    engine.SetImage(image.pixels.data(), image.width, image.height);
    std::vector<uint8_t>().swap(image.pixels);
    malloc_trim(0);
    return engine.Run();
}

// Runs in a worker process, on that process's copy of the script's engine.
ItemResult ApplyToPhoto(api::Engine& engine, const std::string& photo, const std::string& output, const Plan& plan,
                        const PhotoRules& rules) {
    ItemResult result;
    StageClock clock(result);
    Image image;
    const bool decoded = ReadPhoto(photo, rules, image, result.notice, result.error);
    clock.Lap(kDecode);
    if (!decoded) return result.ok = false, result;
    // PNG and BMP results are written from the engine's buffers, so the run
    // holds the script's buffers and no photo beside them. A JPEG result is
    // copied back over the photo and the buffers freed before encoding:
    // libjpeg's whole-image store (larger than the image) then reuses their
    // memory instead of taking more.
    const bool inBuffers = plan.format != ImageFormat::kJpeg;
    try {
        if (!(inBuffers ? RunInBuffers(engine, image) : engine.Apply(image.pixels.data(), image.width, image.height))) {
            result.warning = WorkCutText(InputName(photo), engine.LastCut());
        }
    } catch (const api::Error& e) {
        result.error = e.what();
        return result.ok = false, result;
    }
    clock.Lap(kScript);
    const PixelRows rows{inBuffers ? engine.Image() : image.pixels.data(), image.width, image.height};
    result.ok = WriteResult(output, plan.format, plan.pngLevel, rows, result.error);
    if (inBuffers) engine.FreeBuffers();  // Apply has freed its own
    clock.Lap(kEncode);
    return result;
}

struct Outcome {
    std::map<size_t, std::string> failures;  // by photo, in input order
    std::map<size_t, std::string> cuts;      // photos the work limit cut short
    std::array<double, 3> seconds{};         // per stage, over all workers
    double wallSeconds = 0;
};

// Warnings come back with each photo's result and are printed here whole,
// so that those of different photos never interleave.
Outcome Run(const Plan& plan, int jobs, const ApplyOptions& o, api::Engine& engine) {
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    const PhotoRules rules = RulesOf(o);
    {
        Progress progress(ProgressStyleFor(o.quiet), "vyx apply", plan.photos.size(), "photos");
        RunInWorkerProcesses(
            plan.photos.size(), jobs,
            [&](size_t i) { return ApplyToPhoto(engine, plan.photos[i], plan.outputs[i], plan, rules); },
            [&](size_t i, const ItemResult& result) {
                if (!result.ok) outcome.failures[i] = result.error;
                if (!result.warning.empty()) outcome.cuts[i] = result.warning;
                const std::string photo = InputName(plan.photos[i]);
                const std::string output = IsStandardStream(plan.outputs[i]) ? "standard output" : plan.outputs[i];
                if (!result.notice.empty()) progress.Note("vyx apply: " + photo + ": " + result.notice);
                for (size_t s = 0; s < outcome.seconds.size(); ++s) outcome.seconds[s] += result.seconds[s];
                progress.Step(photo + (!result.ok                ? " failed"
                                       : result.warning.empty() ? " -> " + output
                                                                : " -> " + output + " (cut short)"));
            });
    }
    outcome.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

// The file, or the folder and how many results it got.
std::string WhereResultsWent(const std::string& output, bool toFile, size_t written, size_t total) {
    if (toFile) return output;
    const std::string count = std::to_string(written) + (written == total ? "" : " of " + std::to_string(total));
    return count + (total == 1 ? " result in " : " results in ") + output;
}

void PrintTimings(const Outcome& outcome, size_t photos, int jobs) {
    const auto& s = outcome.seconds;
    const double busy = s[kDecode] + s[kScript] + s[kEncode];
    const auto share = [&](double part) { return busy > 0 ? 100 * part / busy : 0.0; };
    std::fprintf(stderr,
                 "vyx apply: %zu photos in %.3f s with %d processes; of %.3f s of work: decoding %.3f s (%.1f%%), "
                 "running the script %.3f s (%.1f%%), encoding and writing %.3f s (%.1f%%)\n",
                 photos, outcome.wallSeconds, jobs, busy, s[kDecode], share(s[kDecode]), s[kScript], share(s[kScript]),
                 s[kEncode], share(s[kEncode]));
}

}  // namespace

bool ParseShard(const std::string& text, Shard& shard, std::string& error) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos || !ParseCount(std::string_view(text).substr(0, slash), shard.index) ||
        !ParseCount(std::string_view(text).substr(slash + 1), shard.count) || shard.index < 1 ||
        shard.index > shard.count) {
        return error = "bad --shard '" + text + "': expected K/N with 1 <= K <= N (e.g. 3/8)", false;
    }
    return true;
}

std::vector<std::string> SelectShard(std::vector<std::string> inputs, const Shard& shard) {
    std::sort(inputs.begin(), inputs.end());
    inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
    std::vector<std::string> selected;
    for (size_t i = shard.index - 1; i < inputs.size(); i += shard.count) selected.push_back(inputs[i]);
    return selected;
}

int RunApply(const ApplyOptions& given) {
    std::string error;
    ApplyOptions o = given;
    if (!ExpandFolders(o.photos, error)) return Fail(kApply, error, kExitFailed);
    Shard shard;
    if (!o.shard.empty() && !ParseShard(o.shard, shard, error)) return Fail(kApply, error, kExitUsage);
    int64_t workLimit = 0;
    if (!ReadWorkLimit(o.workLimit, workLimit, error)) return Fail(kApply, error, kExitUsage);
    int64_t memoryLimit = 0;
    if (!ReadMemoryLimit(o.maxMemory, memoryLimit, error)) return Fail(kApply, error, kExitUsage);
    if (!o.format.empty() && !FormatNamed(o.format)) {
        return Fail(kApply, "unknown --format '" + o.format + "' (use png, jpg or bmp)", kExitUsage);
    }
    Plan plan;
    plan.pngLevel = o.pngLevel;
    const bool toFile = OutputIsFile(o);
    const std::vector<std::string> selected = SelectShard(o.photos, shard);
    if (!CheckStandardStreams(o, toFile, error) ||
        (toFile ? !PlanSingleFile(o, selected, plan, error)
                : !CheckFolderName(o, error) || !PlanFolder(o, selected, plan, error))) {
        return Fail(kApply, error, kExitUsage);
    }
    if (!o.inPlace && !CheckNoPhotoReplaced(o, plan, error)) return Fail(kApply, error, kExitFailed);
    LoadedScript script;
    if (!StartLibrary(error) || !LoadScriptToRun(o.script, workLimit, memoryLimit, script, error)) {
        return Fail(kApply, error, kExitFailed);
    }
    const bool stream = IsStreamOutput(o.output);
    const std::string folder = stream ? "" : toFile ? OutputFolder(o.output) : o.output;
    if (stream ? !CheckBinaryOutput(o.output, error) : !CanCreateFolder(folder, error)) {
        return Fail(kApply, error, kExitFailed);
    }
    const NewFolders madeForResults(folder);
    RemoveStaleTemporaries(plan.outputs);
    const int jobs = o.jobs > 0 ? o.jobs : DefaultJobs();
    const Outcome outcome = Run(plan, jobs, o, *script.engine);
    if (o.timings) PrintTimings(outcome, plan.photos.size(), jobs);
    const auto& failures = outcome.failures;
    if (const size_t written = plan.photos.size() - failures.size(); written > 0 && !stream) {
        SayWhereOnTerminal(o.quiet, "vyx apply: wrote " + WhereResultsWent(o.output, toFile, written,
                                                                            plan.photos.size()));
    }
    // -q keeps the status of photos cut short, not the warning.
    const bool reportCuts = !outcome.cuts.empty() && !o.quiet;
    if (failures.empty() && !reportCuts) return outcome.cuts.empty() ? kExitOk : kExitWorkLimit;
    const std::string total = std::to_string(plan.photos.size());
    std::string report;
    if (!failures.empty()) {
        report = std::to_string(failures.size()) + " of " + total + " photos failed:";
        for (const auto& [i, why] : failures) report += "\n  " + InputName(plan.photos[i]) + ": " + why;
    }
    if (reportCuts) {
        if (!report.empty()) report += "\n";
        report += "warning: the work limit cut " + std::to_string(outcome.cuts.size()) + " of " + total +
                  " photos short:";
        for (const auto& [i, where] : outcome.cuts) report.append("\n  ").append(where);
        report.append("\n").append(kRaiseWorkLimit);
    }
    return Fail(kApply, report, failures.empty() ? kExitWorkLimit : kExitFailed);
}

}  // namespace vyx::tool
