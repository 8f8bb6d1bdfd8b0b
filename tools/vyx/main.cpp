// vyx: the engine's command-line tool. Each command is one entry of the
// table below; CLI11 parses its arguments.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "huge_pages.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/vyx.h"
#include "script_text.h"
#include "word_names.h"

namespace {

using namespace vyx::tool;

// Every command's options, filled in by the parser.
struct Options {
    RenderOptions render;
    ApplyOptions apply;
    AnimateOptions animate;
    std::string info;
    std::string compileText, compileOutput;
    std::string dumpInput, dumpOutput;
    std::string helpTopic;
    int32_t effectId = 0;  // 0: list every kind
};

struct Command {
    std::string_view name;
    std::string_view synopsis;
    std::string_view summary;
    std::string_view details;
    void (*define)(CLI::App& app, Options& o);
    int (*run)(const Options& o);
};

int Report(const std::string& error) {
    std::fprintf(stderr, "vyx: %s\n", error.c_str());
    return kExitFailed;
}

constexpr std::string_view kRenderDetails =
    "Renders SCRIPT.vys into a new image of the script's own size, or of the size --size gives\n"
    "(images embedded in the script are then resampled to it), and writes it to OUT.";
constexpr std::string_view kApplyDetails =
    "Runs SCRIPT.vys over each PHOTO (JPEG, PNG or BMP, told apart by their contents); each result\n"
    "has the photo's own size. With -o DIR the result of PHOTO is DIR/NAME.EXT (NAME: the photo's\n"
    "file name without its extension; EXT from --format, png by default); DIR is created if\n"
    "missing. With one PHOTO and -o FILE (not an existing folder, not ending in /) the result is\n"
    "FILE, its format from its extension. Photos that fail are listed by name at the end, the\n"
    "others are still written, and the exit status is 1. The output bytes do not depend on -j.\n"
    "Two photos that would give the same result name are refused before anything runs.";
constexpr std::string_view kAnimateDetails =
    "Renders SCRIPT.vys N times at its own size; frame n (from 1) runs with parameter word K of\n"
    "record R raised by (n - 1) x S (wrapping as a 32-bit integer). Records are numbered from 0\n"
    "and words as in the records (3 is the first parameter word), as `vyx info` shows them.\n"
    "-o DIR writes DIR/frame-0001.png, frame-0002.png, ...; -o OUT.webp writes one lossless\n"
    "animated WebP that loops forever.";
constexpr std::string_view kInfoDetails =
    "Prints the script's header fields and size, then each record: its number, effect id and\n"
    "name, its flags (tileable, disabled), every parameter word that differs from the effect's\n"
    "default, and the size and storage of an embedded image.";
constexpr std::string_view kCompileDetails = "Compiles script text (see docs/script-text.md) into a .vys script.";
constexpr std::string_view kDumpDetails =
    "Prints a .vys script as script text; compiling the text gives back the same bytes.";
constexpr std::string_view kEffectsDetails =
    "Lists every effect kind: id, name and default parameter words 3, 4, ...\n"
    "With ID, shows that kind's words: name, default, unit, clamping, meaning and named values.";
constexpr std::string_view kHelpDetails = "Shows this manual, or the part about one command.";

void DefineRender(CLI::App& app, Options& o) {
    app.add_option("SCRIPT.vys", o.render.script, "the script")->type_name("")->required();
    app.add_option("-o,--output", o.render.output, "the image file; its extension picks the format")
        ->required()
        ->type_name("OUT");
    app.add_option("--size", o.render.size, "render at this size instead, e.g. 1920x1080")->type_name("WxH");
    app.add_flag("-q,--quiet", o.render.quiet, "no progress report");
}

void DefineApply(CLI::App& app, Options& o) {
    app.add_option("SCRIPT.vys", o.apply.script, "the script")->type_name("")->required();
    app.add_option("PHOTO", o.apply.photos, "the photos")->type_name("")->required();
    app.add_option("-o,--output", o.apply.output, "output folder, or output file for a single photo")
        ->required()
        ->type_name("DIR|FILE");
    app.add_option("-j,--jobs", o.apply.jobs,
                   "work on N photos at once, in N processes (default: one per core this process may use)")
        ->check(CLI::Range(1, 1024))
        ->type_name("N");
    app.add_option("--format", o.apply.format, "format of the results in DIR (default png)")->type_name("png|jpg|bmp");
    app.add_option("--shard", o.apply.shard, "only slice K of N: the photos sorted by name, every N-th from the K-th")
        ->type_name("K/N");
    app.add_flag("-q,--quiet", o.apply.quiet, "no progress report");
    app.add_flag("--timings", o.apply.timings,
                 "at the end, the time spent decoding, running the script and encoding, over all processes");
}

void DefineAnimate(CLI::App& app, Options& o) {
    app.add_option("SCRIPT.vys", o.animate.script, "the script")->type_name("")->required();
    app.add_option("--record", o.animate.record, "the record whose word moves")->required()->type_name("R");
    app.add_option("--word", o.animate.word, "the word that moves")->required()->type_name("K");
    app.add_option("--step", o.animate.step, "how much it moves per frame (may be negative)")
        ->required()
        ->type_name("S");
    app.add_option("--frames", o.animate.frames, "number of frames")
        ->required()
        ->check(CLI::Range(1, 1000000))
        ->type_name("N");
    app.add_option("-o,--output", o.animate.output, "folder of numbered PNG files, or a .webp file")
        ->required()
        ->type_name("DIR|OUT.webp");
    app.add_option("--fps", o.animate.fps, "frames per second of the WebP animation (default 25)")
        ->check(CLI::Range(1, 1000))
        ->type_name("F");
    app.add_flag("-q,--quiet", o.animate.quiet, "no progress report");
}

void DefineInfo(CLI::App& app, Options& o) {
    app.add_option("SCRIPT.vys", o.info, "the script")->type_name("")->required();
}

void DefineCompile(CLI::App& app, Options& o) {
    app.add_option("SCRIPT.txt", o.compileText, "the script text")->type_name("")->required();
    app.add_option("OUT.vys", o.compileOutput, "the script to write")->type_name("")->required();
}

void DefineDump(CLI::App& app, Options& o) {
    app.add_option("IN.vys", o.dumpInput, "the script")->type_name("")->required();
    app.add_option("-o", o.dumpOutput, "write the text to FILE instead of standard output")->type_name("FILE");
}

void DefineEffects(CLI::App& app, Options& o) {
    app.add_option("ID", o.effectId, "an effect id: show its words")
        ->check(CLI::Range(1, vyx::kEffectCount))
        ->type_name("");
}

void DefineHelp(CLI::App& app, Options& o) { app.add_option("COMMAND", o.helpTopic, "a command")->type_name(""); }

int RunRenderCommand(const Options& o) { return RunRender(o.render); }
int RunApplyCommand(const Options& o) { return RunApply(o.apply); }
int RunAnimateCommand(const Options& o) { return RunAnimate(o.animate); }
int RunInfoCommand(const Options& o) { return RunInfo(o.info); }

int RunCompileCommand(const Options& o) {
    std::string error;
    return CompileScriptFile(o.compileText, o.compileOutput, error) ? kExitOk : Report(error);
}

int RunDumpCommand(const Options& o) {
    std::string text, error;
    if (!DumpScriptFile(o.dumpInput, text, error)) return Report(error);
    if (!o.dumpOutput.empty()) {
        const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return WriteFileAtomically(o.dumpOutput, bytes, error) ? kExitOk : Report(error);
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written ? kExitOk : Report("cannot write to standard output");
}

int RunEffectsCommand(const Options& o) {
    if (o.effectId != 0) {
        std::string table;
        WordTableText(o.effectId, table);
        std::printf("%s", table.c_str());
        return kExitOk;
    }
    std::printf(" id  name                         default words 3, 4, ...\n");
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        const vyx::EffectKind& k = *vyx::FindEffectKind(id);
        std::printf("%3d  %-28s", id, std::string(k.name).c_str());
        for (int32_t w = 0; w < k.size / 4 - 3; ++w) std::printf(" %d", k.defaults[w]);
        std::printf("\n");
    }
    return kExitOk;
}

int RunHelpCommand(const Options& o);

constexpr Command kCommands[] = {
    {"render", "SCRIPT.vys -o OUT [--size WxH] [-q]", "render a script to an image file", kRenderDetails, DefineRender,
     RunRenderCommand},
    {"apply", "SCRIPT.vys PHOTO... -o DIR|FILE [-j N] [--format png|jpg|bmp] [--shard K/N] [-q] [--timings]",
     "run a script over photos", kApplyDetails, DefineApply, RunApplyCommand},
    {"animate", "SCRIPT.vys --record R --word K --step S --frames N -o DIR|OUT.webp [--fps F] [-q]",
     "render frames while one parameter word moves", kAnimateDetails, DefineAnimate, RunAnimateCommand},
    {"info", "SCRIPT.vys", "describe a script: header, records, embedded images", kInfoDetails, DefineInfo,
     RunInfoCommand},
    {"compile", "SCRIPT.txt OUT.vys", "compile script text into a .vys script", kCompileDetails, DefineCompile,
     RunCompileCommand},
    {"dump", "IN.vys [-o FILE]", "print a .vys script as script text (to stdout, or to FILE)", kDumpDetails, DefineDump,
     RunDumpCommand},
    {"effects", "[ID]", "list the effect kinds with their ids and default words", kEffectsDetails, DefineEffects,
     RunEffectsCommand},
    {"help", "[COMMAND]", "show this manual, or the part about one command", kHelpDetails, DefineHelp, RunHelpCommand},
};

const Command* FindCommand(std::string_view name) {
    for (const Command& c : kCommands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

std::string UsageLine(const Command& c) {
    std::string line = "vyx " + std::string(c.name);
    if (!c.synopsis.empty()) line += " " + std::string(c.synopsis);
    return line;
}

// CLI11's help with this tool's own usage lines.
class Formatter : public CLI::Formatter {
public:
    explicit Formatter(const Command& c) : command_(c) {}
    std::string make_usage(const CLI::App*, std::string) const override {
        return "usage: " + UsageLine(command_) + "\n\n" + std::string(command_.details) + "\n";
    }

private:
    const Command& command_;
};

std::unique_ptr<CLI::App> MakeApp(const Command& c, Options& o) {
    auto app = std::make_unique<CLI::App>("", "vyx " + std::string(c.name));
    app->formatter(std::make_shared<Formatter>(c));
    app->get_formatter()->column_width(34);
    c.define(*app, o);
    return app;
}

std::string CommandHelp(const Command& c) {
    Options scratch;
    return MakeApp(c, scratch)->help();
}

constexpr std::string_view kManualEnd = R"(IMAGE FILES
  Photos are read as JPEG (through the library's reader), PNG (any colour type and depth,
  transparency ignored) or BMP (24 or 32 bits), recognised by their first bytes.
  Results are written by extension: .png (8-bit RGB, lossless; also for a name without an
  extension), .jpg or .jpeg (the library's writer: quality 100, no chroma subsampling) and
  .bmp (the library's 32-bit writer). Every file is written under a temporary name in its
  target folder and renamed into place only when complete: a failure never leaves a partial
  image, and an existing file is replaced only by a complete new one.

PROGRESS
  render, apply and animate report progress on standard error: a bar with counts and time
  left when standard error is a terminal, one plain line per step otherwise, nothing with -q.

PARALLEL AND CLUSTER WORK
  apply -j N runs N worker processes (the engine works on one thread per process); each takes
  the next photo until none is left. --shard K/N makes the same command one task of a job
  array (Slurm arrays, Kubernetes indexed jobs, GNU parallel over several hosts): every task
  must be given the same photos and the same N, and the N tasks together cover every photo
  exactly once.

EXIT STATUS
  0  everything was done.
  1  something failed: a missing, unreadable or corrupt script, a photo that cannot be read,
     a file or folder that cannot be written. apply still writes the photos that work.
  2  the command line is wrong: unknown command or option, missing argument, unknown output
     file type, bad --size, --shard, --format, --record or --word.

EXAMPLES
  vyx render demos/data/cords.vys -o cords.png
  vyx render cords.vys -o big.jpg --size 3840x2160
  vyx apply bricks2.vys photos/*.jpg -o out/ -j 4 --format jpg
  vyx apply bricks2.vys photos/*.jpg -o out/ --shard "$SLURM_ARRAY_TASK_ID/16"
  vyx animate volumetric.vys --record 2 --word 5 --step 3 --frames 25 -o anim.webp
  vyx info cords.vys
)";

void PrintManual(std::FILE* to) {
    std::fprintf(to, "vyx - run VYX image-effect scripts from the shell\n\n");
    std::fprintf(to, "usage: vyx COMMAND [ARGUMENTS]\n       vyx help [COMMAND]\n       vyx --version\n\n");
    std::fprintf(to, "commands:\n");
    for (const Command& c : kCommands) {
        std::fprintf(to, "  %s\n      %s\n", UsageLine(c).c_str(), std::string(c.summary).c_str());
    }
    std::fprintf(to, "\nCOMMANDS\n");
    for (const Command& c : kCommands) {
        std::string help = CommandHelp(c);
        std::string indented;
        for (size_t at = 0; at < help.size();) {
            const size_t end = help.find('\n', at);
            const std::string line = help.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
            indented += (line == "\n" ? "" : "  ") + line;
            at = end == std::string::npos ? help.size() : end + 1;
        }
        std::fprintf(to, "\n%s", indented.c_str());
    }
    std::fprintf(to, "\n%s", std::string(kManualEnd).c_str());
}

int RunHelpCommand(const Options& o) {
    if (o.helpTopic.empty()) return PrintManual(stdout), kExitOk;
    const Command* c = FindCommand(o.helpTopic);
    if (!c) {
        std::fprintf(stderr, "vyx help: unknown command '%s'\nusage: %s\n", o.helpTopic.c_str(),
                     UsageLine(*FindCommand("help")).c_str());
        return kExitUsage;
    }
    std::printf("%s", CommandHelp(*c).c_str());
    return kExitOk;
}

int RunCommand(const Command& c, int argc, char** argv) {
    Options options;
    const auto app = MakeApp(c, options);
    try {
        app->parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", app->help().c_str());
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "vyx %s: %s\nusage: %s\n", std::string(c.name).c_str(), e.what(), UsageLine(c).c_str());
        return kExitUsage;
    }
    return c.run(options);
}

}  // namespace

int main(int argc, char** argv) {
    RestartWithHugePageMalloc(argv);
    if (argc < 2) return PrintManual(stderr), kExitUsage;
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h") return PrintManual(stdout), kExitOk;
    if (name == "--version") {
        const int32_t v = VYX_GetVersion();
        std::printf("vyx %s (library interface %c.%c)\n", VYX_TOOL_VERSION, (v >> 16) & 0xFF, v & 0xFF);
        return kExitOk;
    }
    const Command* c = FindCommand(name);
    if (!c) {
        std::fprintf(stderr, "vyx: unknown command '%s'\n\n", argv[1]);
        return PrintManual(stderr), kExitUsage;
    }
    // The command's own parser sees the command name as its program name.
    return RunCommand(*c, argc - 1, argv + 1);
}
