// vyx: the engine's command-line tool. Each subcommand is one entry of the
// table below.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/registry.h"
#include "script_text.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

using Args = std::span<char* const>;

struct Command {
    std::string_view name;
    std::string_view arguments;
    std::string_view summary;
    int (*run)(Args args);  // arguments after the command name
};

int RunCompile(Args args);
int RunDump(Args args);
int RunEffects(Args args);
int RunHelp(Args args);

constexpr Command kCommands[] = {
    {"compile", "SCRIPT.txt OUT.vys", "compile script text into a .vys script", RunCompile},
    {"dump", "IN.vys [-o FILE]", "print a .vys script as script text (to stdout, or to FILE)", RunDump},
    {"effects", "", "list the effect kinds with their ids and default words", RunEffects},
    {"help", "[COMMAND]", "show this help, or how to use one command", RunHelp},
};

const Command* FindCommand(std::string_view name) {
    for (const Command& c : kCommands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

int UsageError(const Command& c, const std::string& problem) {
    std::fprintf(stderr, "vyx %s: %s\nusage: vyx %s %s\n", std::string(c.name).c_str(), problem.c_str(),
                 std::string(c.name).c_str(), std::string(c.arguments).c_str());
    return kUsage;
}

int Report(const std::string& error) {
    std::fprintf(stderr, "vyx: %s\n", error.c_str());
    return kFailed;
}

bool IsOption(std::string_view a) { return a.size() > 1 && a[0] == '-'; }

int RunCompile(Args args) {
    const Command& self = *FindCommand("compile");
    if (args.size() != 2) return UsageError(self, "expects a script text and an output file");
    for (std::string_view a : args) {
        if (IsOption(a)) return UsageError(self, "unknown option '" + std::string(a) + "'");
    }
    std::string error;
    return vyx::tool::CompileScriptFile(args[0], args[1], error) ? kOk : Report(error);
}

int RunDump(Args args) {
    const Command& self = *FindCommand("dump");
    std::string input, output;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "-o") {
            if (++i == args.size()) return UsageError(self, "-o needs a file name");
            if (!output.empty()) return UsageError(self, "-o given twice");
            output = args[i];
        } else if (IsOption(a)) {
            return UsageError(self, "unknown option '" + std::string(a) + "'");
        } else if (input.empty()) {
            input = a;
        } else {
            return UsageError(self, "expects one script");
        }
    }
    if (input.empty()) return UsageError(self, "expects a script");
    std::string text, error;
    if (!vyx::tool::DumpScriptFile(input, text, error)) return Report(error);
    if (!output.empty()) {
        const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return vyx::tool::WriteFileAtomically(output, bytes, error) ? kOk : Report(error);
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written ? kOk : Report("cannot write to standard output");
}

int RunEffects(Args args) {
    if (!args.empty()) return UsageError(*FindCommand("effects"), "takes no arguments");
    std::printf(" id  name                         default words 3, 4, ...\n");
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        const vyx::EffectKind& k = *vyx::FindEffectKind(id);
        std::printf("%3d  %-28s", id, std::string(k.name).c_str());
        for (int32_t w = 0; w < k.size / 4 - 3; ++w) std::printf(" %d", k.defaults[w]);
        std::printf("\n");
    }
    return kOk;
}

void PrintHelp(std::FILE* to) {
    std::fprintf(to, "usage: vyx COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const Command& c : kCommands) {
        std::string line(c.name);
        if (!c.arguments.empty()) line.append(" ").append(c.arguments);
        std::fprintf(to, "  %-28s %s\n", line.c_str(), std::string(c.summary).c_str());
    }
    std::fprintf(to, "\nThe script text format is described in docs/script-text.md.\n");
}

int RunHelp(Args args) {
    if (args.empty()) return PrintHelp(stdout), kOk;
    const Command* c = args.size() == 1 ? FindCommand(args[0]) : nullptr;
    if (!c) return UsageError(*FindCommand("help"), "expects one of the commands");
    std::printf("usage: vyx %s %s\n  %s\n", std::string(c->name).c_str(), std::string(c->arguments).c_str(),
                std::string(c->summary).c_str());
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    const Args all(argv, static_cast<size_t>(argc));
    if (all.size() < 2) return PrintHelp(stderr), kUsage;
    const std::string_view name = all[1];
    if (name == "--help" || name == "-h") return RunHelp(all.subspan(2));
    const Command* c = FindCommand(name);
    if (!c) {
        std::fprintf(stderr, "vyx: unknown command '%s'\n\n", all[1]);
        return PrintHelp(stderr), kUsage;
    }
    return c->run(all.subspan(2));
}
