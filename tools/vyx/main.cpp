// vyx: the engine's command-line tool. Each command is one entry of the
// table below; CLI11 parses its arguments.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <map>
#include <string>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include "commands.h"
#include "effects/effect_words.h"
#include "engine/kinds.h"
#include "huge_pages.h"
#include "engine/vyx.h"
#include "script_files.h"
#include "spelling.h"
#include "word_names.h"

namespace {

using namespace vyx::tool;

// Every command's options, filled in by the parser.
struct Options {
    // Each command's Define function binds its options only to its own member here, and RunCommand
    // makes a fresh Options for every run, so the fields of the other commands keep their
    // defaults.
    RenderOptions render;
    ApplyOptions apply;
    AnimateOptions animate;
    std::string info;
    std::string compileText, compileOutput;
    std::string dumpInput, dumpOutput;
    bool inPlace = false;  // compile's and dump's output may replace their input
    std::string helpTopic;
    std::string effect;  // an id or a kind's name; empty: list every kind
};

// One row of kCommands. FindCommand matches `name` against the word after vyx. `synopsis` and
// `summary` feed the usage lines and the command list, and Formatter prints `details` under the
// usage line. `define` registers the options on a CLI::App bound to an Options, and `run` receives
// that Options once parsing has succeeded.
struct Command {
    std::string_view name;
    std::string_view synopsis;
    std::string_view summary;
    std::string_view details;
    void (*define)(CLI::App& app, Options& o);
    // The value run returns becomes the process exit status, passed back through RunCommand and
    // main unchanged.
    int (*run)(const Options& o);
};

// Each details text is printed as is below the usage line, both for a command's own --help and in
// the manual, where PrintManual indents every non-empty line by two spaces.
constexpr std::string_view kRenderDetails =
    "Renders SCRIPT.vys into a new image of the script's own size, or of the size --size gives\n"
    "(images embedded in the script are then resampled to it), and writes it to OUT. Words in\n"
    "pixels (brush radii, stroke lengths, cell sizes) are not scaled with --size, so a larger\n"
    "size gives a sparser picture, not a bigger copy of the same one. SCRIPT.vys - reads the\n"
    "script from standard input; -o - writes a PNG to standard output. Missing folders of OUT\n"
    "are created.";
constexpr std::string_view kApplyDetails =
    "Runs SCRIPT.vys over each PHOTO (JPEG, PNG or BMP, told apart by their contents); each result\n"
    "has the photo's own size. A PHOTO that is a folder stands for the photos in it, in name\n"
    "order: its files named *.jpg, *.jpeg, *.png or *.bmp (any case; not those of its subfolders,\n"
    "not hidden ones). With -o DIR the result of PHOTO is DIR/NAME.EXT (NAME: the photo's\n"
    "file name without its extension; EXT from --format, png by default); DIR is created if\n"
    "missing. With one photo and -o FILE (not an existing folder, not ending in /) the result is\n"
    "FILE, its format from its extension, and FILE's missing folders are created; with several\n"
    "photos -o must name a folder. Photos that\n"
    "fail are listed by name at the end, the others are still written, and the exit status is 1.\n"
    "Photos the work limit cut short are written and listed too (exit status 3 when nothing\n"
    "failed). The output bytes do not depend on -j.\n"
    "Two photos that would give the same result name are refused before anything runs.\n"
    "A photo larger than --max-pixels is refused before it is decoded. A JPEG that its decoder\n"
    "reports as damaged (cut short, corrupt data) fails, and nothing is written for it, unless\n"
    "--allow-damaged. The EXIF orientation of a JPEG is ignored unless --auto-orient: by default\n"
    "the script runs over the pixels as stored, and results are the engine's own.\n"
    "A result that would replace one of the photos or the script (the same file, also through a\n"
    "link) is refused before anything runs, unless --in-place. A single PHOTO may be - (standard\n"
    "input) with -o FILE, and with a single photo -o - writes the result to standard output (PNG,\n"
    "or --format). A file whose name starts with - is given as ./-NAME or after --.";
constexpr std::string_view kAnimateDetails =
    "Renders SCRIPT.vys N times at its own size; frame n (from 1) runs with parameter word K of\n"
    "record R raised by (n - 1) x S (wrapping as a 32-bit integer). Records are numbered from 0\n"
    "and words as in the records (3 is the first parameter word), as `vyx info` shows them.\n"
    "-o DIR writes DIR/frame-0001.png, frame-0002.png, ...; -o OUT.webp writes one lossless\n"
    "animated WebP that loops forever, and -o - writes it to standard output. Missing folders\n"
    "are created. SCRIPT.vys - reads the script from standard input.";
constexpr std::string_view kInfoDetails =
    "Prints the script's header fields and size, then each record: its number, effect id and\n"
    "name, its flags (tileable, disabled), every parameter word that differs from the effect's\n"
    "default, and the size and storage of an embedded image. SCRIPT.vys - reads standard input.";
constexpr std::string_view kCompileDetails =
    "Compiles script text (see docs/script-text.md) into a .vys script. SCRIPT.txt - reads the\n"
    "text from standard input (image files are then named from the current folder); OUT.vys -\n"
    "writes the script to standard output; missing folders of OUT.vys are created. OUT.vys may not\n"
    "be SCRIPT.txt or an image file the text names unless --in-place. A compiled script or other\n"
    "binary file is refused as input, with what it is.";
constexpr std::string_view kDumpDetails =
    "Prints a .vys script as script text; compiling the text gives back the same bytes.\n"
    "IN.vys - reads standard input; -o FILE may not be IN.vys unless --in-place; missing folders of\n"
    "FILE are created.";
constexpr std::string_view kEffectsDetails =
    "Lists every effect kind by family: id, name and what it does.\n"
    "With ID or NAME (as the list shows them), shows that kind's words: name, default, unit,\n"
    "clamping, meaning and named values.";
constexpr std::string_view kHelpDetails = "Shows this manual, or the part about one command.";

// The limit is kept as a string rather than a number so that both a count and the word none get
// through the parser; what the string means is settled by the command's Run function.
void AddWorkLimitOption(CLI::App& app, std::string& limit) {
    app.add_option("--work-limit", limit, "work one script run may do, in units (see WORK LIMIT), or none")
        ->type_name("N|none");
}

// The memory limit uses the same string form as the work limit, so suffixes like 512M or 2G, and
// the word none, reach the command without any check by CLI11.
void AddMemoryOption(CLI::App& app, std::string& limit) {
    app.add_option("--max-memory", limit,
                   "memory one script run may take for the script and its buffers, in bytes with an optional K, M "
                   "or G (default 2G), or none")
        ->type_name("BYTES|none");
}

// CheckedTransformer maps exactly these three words to PngLevel values and rejects any other word
// with a ParseError, which RunCommand turns into a usage error.
void AddPngLevelOption(CLI::App& app, PngLevel& level) {
    const std::map<std::string, PngLevel> names = {
        {"fast", PngLevel::kFast}, {"default", PngLevel::kDefault}, {"small", PngLevel::kSmall}};
    app.add_option("--png-level", level,
                   "PNG compression: fast (one row filter, a little quicker), default, or small (never larger than "
                   "default, up to a third smaller on smooth images, up to twice as slow); the pixels are the same")
        ->transform(CLI::CheckedTransformer(names))
        ->type_name("fast|default|small");
}

// The flag sets the bool to true when --in-place is present; when it is absent, the bool keeps the
// false it was initialised with.
void AddInPlaceOption(CLI::App& app, bool& inPlace) {
    app.add_flag("--in-place", inPlace, "let an output replace an input file (refused otherwise)");
}

void DefineRender(CLI::App& app, Options& o) {
    // type_name("") removes the type placeholder that CLI11 would print after a positional, whose
    // name already reads as a placeholder.
    app.add_option("SCRIPT.vys", o.render.script, "the script")->type_name("")->required();
    app.add_option("-o,--output", o.render.output, "the image file; its extension picks the format")
        ->required()
        ->type_name("OUT");
    app.add_option("--size", o.render.size,
                   "render at this size instead, e.g. 1920x1080 (words in pixels are not scaled)")
        ->type_name("WxH");
    AddWorkLimitOption(app, o.render.workLimit);
    AddMemoryOption(app, o.render.maxMemory);
    AddPngLevelOption(app, o.render.pngLevel);
    app.add_flag("-q,--quiet", o.render.quiet, "no progress report");
    AddInPlaceOption(app, o.render.inPlace);
}

void DefineApply(CLI::App& app, Options& o) {
    app.add_option("SCRIPT.vys", o.apply.script, "the script")->type_name("")->required();
    // PHOTO is bound to a vector, so it takes every positional word left after SCRIPT.vys;
    // required means at least one photo must be given.
    app.add_option("PHOTO", o.apply.photos, "the photos")->type_name("")->required();
    app.add_option("-o,--output", o.apply.output, "output folder, or output file for a single photo")
        ->required()
        ->type_name("DIR|FILE");
    // CLI::Range rejects 0 and anything above 1024 at parse time, so the apply runner never
    // receives such a job count.
    app.add_option("-j,--jobs", o.apply.jobs,
                   "work on N photos at once, in N processes (default: one per core this process may use)")
        ->check(CLI::Range(1, 1024))
        ->type_name("N");
    app.add_option("--format", o.apply.format, "format of the results in DIR (default png)")->type_name("png|jpg|bmp");
    AddPngLevelOption(app, o.apply.pngLevel);
    app.add_option("--shard", o.apply.shard, "only slice K of N: the photos sorted by name, every N-th from the K-th")
        ->type_name("K/N");
    AddWorkLimitOption(app, o.apply.workLimit);
    AddMemoryOption(app, o.apply.maxMemory);
    // The default pixel count is put into the help text from kDefaultMaxPixels, so the help
    // follows the constant. PositiveNumber rejects zero and negative values.
    app.add_option("--max-pixels", o.apply.maxPixels,
                   "refuse photos of more than N pixels before decoding them (default " +
                       std::to_string(kDefaultMaxPixels) + " = 2^28)")
        ->check(CLI::PositiveNumber)
        ->type_name("N");
    app.add_flag("--allow-damaged", o.apply.allowDamaged,
                 "run over what a damaged JPEG decodes to (the rest grey), with a warning, instead of failing it");
    app.add_flag("--auto-orient", o.apply.autoOrient,
                 "turn each JPEG upright by its EXIF orientation before the script, as photo viewers show it");
    app.add_flag("-q,--quiet", o.apply.quiet, "no progress report and no warnings (failures are still reported)");
    app.add_flag("--timings", o.apply.timings,
                 "at the end, the time spent decoding, running the script and encoding, over all processes");
    AddInPlaceOption(app, o.apply.inPlace);
}

void DefineAnimate(CLI::App& app, Options& o) {
    app.add_option("SCRIPT.vys", o.animate.script, "the script")->type_name("")->required();
    // record, word, step and frames are all required, so an animate command without any one of
    // them ends as a parse error before anything is read.
    app.add_option("--record", o.animate.record, "the record whose word moves")->required()->type_name("R");
    app.add_option("--word", o.animate.word, "the word that moves")->required()->type_name("K");
    app.add_option("--step", o.animate.step, "how much it moves per frame (may be negative)")
        ->required()
        ->type_name("S");
    // The frame count is bounded to 1 to 1000000 at parse time; 0 or a negative count is a usage
    // error.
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
    AddWorkLimitOption(app, o.animate.workLimit);
    AddMemoryOption(app, o.animate.maxMemory);
    app.add_flag("-q,--quiet", o.animate.quiet, "no progress report");
    AddInPlaceOption(app, o.animate.inPlace);
}

void DefineInfo(CLI::App& app, Options& o) {
    // info takes a single required positional and has no options of its own beyond CLI11's help
    // flag.
    app.add_option("SCRIPT.vys", o.info, "the script")->type_name("")->required();
}

void DefineCompile(CLI::App& app, Options& o) {
    app.add_option("SCRIPT.txt", o.compileText, "the script text")->type_name("")->required();
    app.add_option("OUT.vys", o.compileOutput, "the script to write")->type_name("")->required();
    // compile and dump both bind the one shared Options::inPlace field. Only one command's Define
    // runs against a given Options, so the two commands never overlap on it.
    AddInPlaceOption(app, o.inPlace);
}

void DefineDump(CLI::App& app, Options& o) {
    app.add_option("IN.vys", o.dumpInput, "the script")->type_name("")->required();
    // This option has only the short name -o and is optional; leaving it out keeps dumpOutput
    // empty, which RunDumpCommand treats as standard output.
    app.add_option("-o", o.dumpOutput, "write the text to FILE instead of standard output")->type_name("FILE");
    AddInPlaceOption(app, o.inPlace);
}

void DefineEffects(CLI::App& app, Options& o) {
    // The positional is optional; left out, o.effect stays empty and RunEffectsCommand lists every
    // kind instead of one kind's words.
    app.add_option("ID|NAME", o.effect, "an effect id or name: show its words")->type_name("");
}

void DefineHelp(CLI::App& app, Options& o) { app.add_option("COMMAND", o.helpTopic, "a command")->type_name(""); }

// Each forwarder passes the command's own slice of Options to its runner, so all eight rows of
// kCommands share one run signature.
int RunRenderCommand(const Options& o) { return RunRender(o.render); }
int RunApplyCommand(const Options& o) { return RunApply(o.apply); }
int RunAnimateCommand(const Options& o) { return RunAnimate(o.animate); }
int RunInfoCommand(const Options& o) { return RunInfo(o.info); }

int RunCompileCommand(const Options& o) {
    std::string error;
    // CompileScriptFile reports a failure only through its return value and `error`; the message
    // and kExitFailed then go to Fail, whose result becomes the exit status.
    return CompileScriptFile(o.compileText, o.compileOutput, error, o.inPlace) ? kExitOk
                                                                               : Fail("compile", error, kExitFailed);
}

int RunDumpCommand(const Options& o) {
    std::string error;
    // An empty -o is turned into "-", the word that stands for standard output everywhere else in
    // the tool.
    const std::string output = o.dumpOutput.empty() ? "-" : o.dumpOutput;
    return DumpScriptFile(o.dumpInput, output, error, o.inPlace) ? kExitOk : Fail("dump", error, kExitFailed);
}

// UsageError is declared ahead of its definition because RunEffectsCommand, further up, reports an
// unknown effect through it.
int UsageError(std::string_view command, const std::string& message);

// An effect kind by id (1 .. 59) or by name; null, with the reason, for
// anything else.
const vyx::EffectKind* EffectNamed(const std::string& text, std::string& error) {
    int32_t id = 0;
    // The text counts as an id only if from_chars consumes all of it. For example, "12" is an id,
    // while "12a", " 12" and "+12" fall through to the name lookup, as does a number too large for
    // int32_t, whose error code is set.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec == std::errc() && end == text.data() + text.size()) {
        if (const vyx::EffectKind* kind = vyx::FindEffectKind(id)) return kind;
        // This branch covers a well-formed number that names no kind, such as "0": the message
        // reports the valid range rather than attempting a name match.
        error = "no effect has the id " + text + " (ids are 1 to " + std::to_string(vyx::kEffectCount) + ")";
        return nullptr;
    }
    if (const vyx::EffectKind* kind = vyx::FindEffectKindByName(text)) return kind;
    std::vector<std::string> names;
    // This gathers every kind's name as candidates for the did-you-mean hint. The result of
    // FindEffectKind is dereferenced without a check, so every id from 1 to kEffectCount must have
    // a kind.
    for (int32_t known = 1; known <= vyx::kEffectCount; ++known) names.emplace_back(vyx::FindEffectKind(known)->name);
    error = "no effect is named '" + Abbreviated(text) + "'" + DidYouMean(text, names) + "; 'vyx effects' lists them";
    return nullptr;
}

// The kinds by family, in id order within each: id, name and what it does.
void PrintKindList() {
    // families keeps each family in the order of its first appearance by id. For example, if ids 1
    // and 2 are family A, id 3 is family B and id 4 is family A, then families is {A, B} and A
    // lists 1, 2 and 4.
    std::vector<std::string_view> families;
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        const std::string_view family = vyx::EffectWordTable(id).family;
        if (std::find(families.begin(), families.end(), family) == families.end()) families.push_back(family);
    }
    for (const std::string_view family : families) {
        // A blank line is printed before every family heading except the first, so the list
        // neither starts with one nor runs families together.
        std::printf("%s%s\n", family == families.front() ? "" : "\n", std::string(family).c_str());
        for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
            const vyx::EffectWords words = vyx::EffectWordTable(id);
            if (words.family != family) continue;
            // The id is right-aligned in three columns and the name is padded to 28 characters. A
            // longer name is not cut; it pushes the summary to the right.
            std::printf("%3d  %-28s %s\n", id, std::string(vyx::FindEffectKind(id)->name).c_str(),
                        std::string(words.summary).c_str());
        }
    }
}

int RunEffectsCommand(const Options& o) {
    // The comma expression prints the list and then yields kExitOk as the return value.
    if (o.effect.empty()) return PrintKindList(), kExitOk;
    std::string error;
    const vyx::EffectKind* kind = EffectNamed(o.effect, error);
    if (!kind) return UsageError("effects", error);
    std::string table;
    // WordTableText writes the whole word table of the kind into `table`, which is then printed to
    // standard output in one piece.
    WordTableText(kind->id, table);
    std::printf("%s", table.c_str());
    return kExitOk;
}

int RunHelpCommand(const Options& o);

// The order of the rows is the order of the command list and of the manual. FindCommand scans the
// rows linearly for the first match, so names must be distinct. Each synopsis is written by hand,
// separately from the options its Define function registers.
constexpr Command kCommands[] = {
    {"render", "SCRIPT.vys -o OUT [--size WxH] [--png-level fast|default|small] [--work-limit N|none] [-q] [--in-place]", "render a script to an image file", kRenderDetails, DefineRender,
     RunRenderCommand},
    {"apply",
     "SCRIPT.vys PHOTO... -o DIR|FILE [-j N] [--format png|jpg|bmp] [--png-level fast|default|small] [--shard K/N] "
     "[--work-limit N|none] "
     "[--max-pixels N] [--allow-damaged] [--auto-orient] [-q] [--timings] [--in-place]",
     "run a script over photos", kApplyDetails, DefineApply, RunApplyCommand},
    {"animate", "SCRIPT.vys --record R --word K --step S --frames N -o DIR|OUT.webp [--fps F] [--work-limit N|none] [-q] "
     "[--in-place]",
     "render frames while one parameter word moves", kAnimateDetails, DefineAnimate, RunAnimateCommand},
    {"info", "SCRIPT.vys", "describe a script: header, records, embedded images", kInfoDetails, DefineInfo,
     RunInfoCommand},
    {"compile", "SCRIPT.txt OUT.vys [--in-place]", "compile script text into a .vys script", kCompileDetails, DefineCompile,
     RunCompileCommand},
    {"dump", "IN.vys [-o FILE] [--in-place]", "print a .vys script as script text (to stdout, or to FILE)", kDumpDetails, DefineDump,
     RunDumpCommand},
    {"effects", "[ID|NAME]", "list the effect kinds by family, with their ids and what they do", kEffectsDetails,
     DefineEffects, RunEffectsCommand},
    {"help", "[COMMAND]", "show this manual, or the part about one command", kHelpDetails, DefineHelp, RunHelpCommand},
};

// The match is exact and case-sensitive. An unknown name gives null, which callers check, except
// for lookups of names taken from this same table.
const Command* FindCommand(std::string_view name) {
    for (const Command& c : kCommands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// For info, the result is "vyx info SCRIPT.vys"; a row with an empty synopsis would give just "vyx
// NAME".
std::string UsageLine(const Command& c) {
    std::string line = "vyx " + std::string(c.name);
    if (!c.synopsis.empty()) line += " " + std::string(c.synopsis);
    return line;
}

// CLI11's help with this tool's own usage lines.
class Formatter : public CLI::Formatter {
public:
    // The formatter keeps a reference to the Command. The rows of kCommands are constexpr and live
    // for the whole program, so the reference never dangles.
    explicit Formatter(const Command& c) : command_(c) {}
    // This replaces CLI11's generated usage with the hand-written synopsis followed by the
    // command's details. Both parameters are ignored, since everything comes from the Command.
    std::string make_usage(const CLI::App*, std::string) const override {
        return "usage: " + UsageLine(command_) + "\n\n" + std::string(command_.details) + "\n";
    }

private:
    const Command& command_;
};

// The App gets an empty description and the name "vyx NAME". column_width(34) sets the column
// where option descriptions start. define binds the options to `o` by reference, so `o` must
// outlive every parse of the returned app.
std::unique_ptr<CLI::App> MakeApp(const Command& c, Options& o) {
    auto app = std::make_unique<CLI::App>("", "vyx " + std::string(c.name));
    // The formatter is installed before define runs, and column_width is applied to that same
    // formatter object, so every help printed from this app uses the custom usage and the
    // 34-column layout.
    app->formatter(std::make_shared<Formatter>(c));
    app->get_formatter()->column_width(34);
    c.define(*app, o);
    return app;
}

// A throwaway App is built only to render its help text. No parse runs, so `scratch` receives
// nothing and is dropped with the app.
std::string CommandHelp(const Command& c) {
    Options scratch;
    return MakeApp(c, scratch)->help();
}

// This is a raw string, so its line breaks and two-space indents are printed exactly as written;
// the command sections before it get their indent from PrintManual instead.
constexpr std::string_view kManualEnd = R"(IMAGE FILES
  Photos are read as JPEG (through the library's reader), PNG (any colour type and depth,
  transparency ignored) or BMP (24 or 32 bits), recognised by their first bytes.
  Results are written by extension: .png (8-bit RGB, lossless; also for a name without an
  extension), .jpg or .jpeg (the library's writer: quality 100, no chroma subsampling) and
  .bmp (the library's 32-bit writer).

FILES
  Every input is read once, from a regular file or a pipe; folders and devices are refused.
  A script or script text may hold at most 1 GiB, a photo at most 16 bytes per pixel of
  --max-pixels plus 64 MiB. - stands for standard input (a script, script text, or the only
  photo of apply) and for standard output (render -o -, apply -o - with one photo, animate
  -o - (WebP), compile's OUT.vys, dump); images and scripts are not written to a terminal.
  The missing folders of every output are created; those a run made are removed again if
  nothing was written in them.
  An output that is one of the command's inputs (the same file, also through a hard or a
  symbolic link) is refused, and nothing is written, unless --in-place.
  Every output is written as a temporary file .vyx-tmp-PID-XXXXXX-NAME beside it and renamed
  into place only when complete: a failure never leaves a partial file, and an existing file
  is replaced only by a complete new one, which keeps its permissions (and its owner and
  group where the system allows). An output that is a symbolic link is written through: the
  file it names is replaced and the link stays; a pipe or a device (-o /dev/null) is written
  into, never replaced. A temporary that a killed run left is removed by a later run that
  writes the same output, once the process named by its PID has ended and no run holds it;
  no other file is ever removed.

PROGRESS
  render, apply and animate report progress on standard error: a bar with counts and time
  left when standard error is a terminal, then a line that says where the results went; one
  plain line per step otherwise; nothing with -q.

PARALLEL AND CLUSTER WORK
  apply -j N runs N worker processes; each takes the next photo until none is left, and
  each splits the engine's work over its own threads (one per core it may use, or
  VYX_THREADS=N; VYX_THREADS=1 keeps each process on one thread). --shard K/N makes the
  same command one task of a job array (Slurm arrays, Kubernetes indexed jobs, GNU parallel
  over several hosts): every task must be given the same photos and the same N, and the N
  tasks together cover every photo exactly once.

WORK LIMIT
  A script run may do a bounded amount of drawing work, so that a hostile script (counts near
  2^31, huge brushes, thousands of records) ends in bounded time: by default 2048 units per
  image pixel and never fewer than 2^32, a unit being about one pixel update. Every record
  pays 256 units, then each pass over the image before it starts (more a pixel where a pixel
  costs more), and each brush pixel stamped as it goes. Once the budget is spent the effects
  stop: a pass it cannot pay is not done, and the image is written, but incomplete, with a
  warning that names the file, the record and the effect; the exit status is 3. --work-limit N sets the budget of every run to N units, --work-limit none
  removes it; the environment variable VYX_WORK_LIMIT does the same for programs that only
  link the library.

EXIT STATUS
  0  everything was done.
  1  something failed: a missing, unreadable or corrupt script, a photo that cannot be read
     (or is damaged, or larger than --max-pixels), a file or folder that cannot be written,
     an output that would replace an input. apply still writes the photos that work.
  2  the command line is wrong: unknown command or option, missing argument, unknown output
     file type, bad --size, --shard, --format, --record, --word or --work-limit.
  3  everything was written, but the work limit cut at least one script run short, so those
     images are incomplete (see WORK LIMIT). Failures take precedence: apply exits 1 when a
     photo failed, and lists the photos cut short with the failures.

EXAMPLES
  From the top folder of the source tree, on the bundled scripts and photo; each writes
  files of its own under out/help/:
  vyx render demos/data/cords.vys -o out/help/cords.png
  vyx render demos/data/cords.vys -o out/help/wide.jpg --size 800x300
  vyx apply demos/data/bricks2.vys demos/data -o out/help/bricks2/ -j 2 --format jpg
  vyx apply demos/data/bricks2.vys demos/data/*.jpg -o out/help/shard1/ --shard 1/4
  vyx animate demos/data/volumetric.vys --record 1 --word 7 --step 10 --frames 25 -o out/help/anim.webp
  vyx info demos/data/cords.vys
  vyx effects plasma-clouds
  vyx render demos/data/cords.vys -o - | vyx apply demos/data/bricks2.vys - -o out/help/piped.png
)";

// The text ends in a newline, so callers print it last, after the command list or after an
// unknown-command message.
constexpr char kWhereHelpIs[] = "run 'vyx --help' for the manual, or 'vyx help COMMAND' for one command\n";

// The destination is a parameter so that main can print the list to standard error when no command
// is given, while the manual prints it to standard output.
void PrintCommandList(std::FILE* to) {
    std::fprintf(to, "usage: vyx COMMAND [ARGUMENTS]\n       vyx help [COMMAND]\n       vyx --version\n\n");
    std::fprintf(to, "commands:\n");
    for (const Command& c : kCommands) {
        std::fprintf(to, "  %s\n      %s\n", UsageLine(c).c_str(), std::string(c.summary).c_str());
    }
}

void PrintManual(std::FILE* to) {
    std::fprintf(to, "vyx - run VYX image-effect scripts from the shell\n\n");
    PrintCommandList(to);
    std::fprintf(to, "\nCOMMANDS\n");
    for (const Command& c : kCommands) {
        std::string help = CommandHelp(c);
        std::string indented;
        // The loop splits the help into lines, each keeping its newline, and indents every line
        // except empty ones by two spaces, so blank lines get no trailing spaces. For example,
        // "a\n\nb" becomes "  a\n\n  b"; a last piece without a newline is indented too.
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
    // With no topic, the whole manual goes to standard output with success, just as vyx --help
    // does.
    if (o.helpTopic.empty()) return PrintManual(stdout), kExitOk;
    const Command* c = FindCommand(o.helpTopic);
    if (!c) {
        std::fprintf(stderr, "vyx help: unknown command '%s'\nusage: %s\n", Abbreviated(o.helpTopic).c_str(),
                     UsageLine(*FindCommand("help")).c_str());
        return kExitUsage;
    }
    std::printf("%s", CommandHelp(*c).c_str());
    return kExitOk;
}

// The command's long option names, for did-you-mean hints (a one-letter
// option is near every other).
std::vector<std::string> LongOptionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        // get_lnames returns names without dashes; the "--" prefix makes them comparable with the
        // word the user typed.
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
    return names;
}

// A word that reads as an option but looks like a file name (-dash.jpg), or
// names an existing file, gets a hint on how to give such a file.
std::string FileNameHint(const std::string& word) {
    std::error_code ec;
    // Any single-dash word longer than two characters counts as file-like, such as -dash.jpg but
    // also -xy, and so does any word that exists on disk. A short -x or a --long word gets the
    // hint only if it exists. The error_code overload keeps exists from throwing; on error it
    // returns false.
    const bool looksLikeFile = (!word.starts_with("--") && word.size() > 2) || std::filesystem::exists(word, ec);
    if (!looksLikeFile) return "";
    const std::string shown = Abbreviated(word);
    return " (a file of that name is given as ./" + shown + ", or after -- as in: -- " + shown + ")";
}

// The first word the parser took for an option it does not know, named with
// a did-you-mean or a file hint; empty when there is none. An unknown
// option's value is left over too.
std::string UnknownOption(const CLI::App& app) {
    for (const std::string& word : app.remaining()) {
        // This skips words that cannot be options: an empty word, the lone "-" for standard input,
        // and anything not starting with a dash.
        if (word.size() < 2 || word[0] != '-') continue;
        // An inline value is cut off, so "--sise=800x600" is looked up as "--sise"; a word with no
        // "=" is kept whole.
        const std::string name = word.substr(0, word.find('='));
        const std::string hint =
            name.starts_with("--") ? DidYouMean(name, LongOptionNames(app)) : std::string();
        // A did-you-mean hint, when there is one, takes the place of the file hint, so at most one
        // of the two is shown. Only the first option-like leftover is reported.
        return "unknown option " + Abbreviated(name) + (hint.empty() ? FileNameHint(word) : hint);
    }
    return "";
}

// Words the parser could not place: name the first unknown option rather
// than listing every leftover word.
std::string ExtrasMessage(const CLI::App& app) {
    // With no option-like leftover, only the first leftover positional word is named, shortened by
    // Abbreviated; the rest are not mentioned.
    if (std::string unknown = UnknownOption(app); !unknown.empty()) return unknown;
    const std::vector<std::string> extras = app.remaining();
    return "unexpected argument '" + (extras.empty() ? std::string() : Abbreviated(extras.front())) + "'";
}

// The command is looked up by name and dereferenced without a check, so `command` must be a name
// in kCommands; both callers pass such a name.
int UsageError(std::string_view command, const std::string& message) {
    const Command& c = *FindCommand(command);
    // The message and the command's usage line go to standard error; the result is kExitUsage, the
    // status for a wrong command line.
    std::fprintf(stderr, "vyx %s: %s\nusage: %s\n", std::string(c.name).c_str(), message.c_str(),
                 UsageLine(c).c_str());
    return kExitUsage;
}

int RunCommand(const Command& c, int argc, char** argv) {
    // options lives on this stack frame for as long as `app`, which holds references into it, and
    // is then handed to c.run.
    Options options;
    const auto app = MakeApp(c, options);
    try {
        app->parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", app->help().c_str());
        return kExitOk;
    } catch (const CLI::ExtrasError&) {
        // ExtrasError means words were left that no option or positional took; ExtrasMessage names
        // the first of them.
        return UsageError(c.name, ExtrasMessage(*app));
    } catch (const CLI::ParseError& e) {
        // A file named like an option (-dash.jpg) is taken for one, and then
        // the argument it was meant to be is missing: name the word instead.
        const std::string unknown = UnknownOption(*app);
        // If no leftover word looks like an option, CLI11's own message is reported, such as a
        // missing required option.
        return UsageError(c.name, unknown.empty() ? e.what() : unknown);
    }
    // run is reached only after a successful parse, with every bound field filled in or left at
    // its default.
    return c.run(options);
}

// The commands that hold whole images, whose page faults huge pages save;
// the others start in half the time without the restart.
bool HoldsImages(const Command& c) { return c.name == "render" || c.name == "apply" || c.name == "animate"; }

}  // namespace

int main(int argc, char** argv) {
    // With no command, the command list and the pointer to help go to standard error with the
    // usage status, unlike --help, which prints the manual to standard output with success.
    if (argc < 2) {
        PrintCommandList(stderr);
        std::fprintf(stderr, "\n%s", kWhereHelpIs);
        return kExitUsage;
    }
    // Only the first argument is checked for --help, -h and --version. After a command name, these
    // words go to that command's parser, so "vyx render -h" shows render's help.
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h") return PrintManual(stdout), kExitOk;
    if (name == "--version") {
        const int32_t v = VYX_GetVersion();
        // The library interface version is read from two bytes of v: bits 16 to 23, then bits 0 to
        // 7.
        std::printf("vyx %s (library interface %c.%c)\n", VYX_TOOL_VERSION, (v >> 16) & 0xFF, v & 0xFF);
        return kExitOk;
    }
    const Command* c = FindCommand(name);
    if (!c) {
        std::vector<std::string> names;
        for (const Command& known : kCommands) names.emplace_back(known.name);
        // All command names are offered to DidYouMean, so a near miss such as "rendr" can be
        // answered with a suggestion.
        std::fprintf(stderr, "vyx: unknown command '%s'%s\n%s", Abbreviated(name).c_str(), DidYouMean(name, names).c_str(),
                     kWhereHelpIs);
        return kExitUsage;
    }
    // The call is made before any parsing and receives the untouched argv; the other five commands
    // skip it.
    if (HoldsImages(*c)) RestartWithHugePageMalloc(argv);
    // The command's own parser sees the command name as its program name.
    // Memory the tool itself cannot get (beyond what the engine reports) still
    // ends the command with a message and a failure, never an abort.
    try {
        // For example, "vyx info a.vys" reaches the parser as argc 2 with argv {"info", "a.vys"}.
        return RunCommand(*c, argc - 1, argv + 1);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vyx %s: out of memory\n", std::string(c->name).c_str());
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "vyx %s: %s\n", std::string(c->name).c_str(), error.what());
    }
    // This line is reached only after one of the two catches, and it ends the run with the failure
    // status.
    return kExitFailed;
}
