// The vyx tool and the user's files: only its own stale temporaries are ever
// removed, an output never replaces an input unless asked, a replaced output
// keeps its permissions and its links, and every input is read once, from a
// file or a pipe, within a stated limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/loader.h"
#include "engine/vyx.h"
#include "image_input.h"
#include "tool_folder.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using vyxtest::ToolRun;

namespace {

const std::string kDemoData = std::string(VYX_SOURCE_DIR) + "/demos/data/";
const std::string kCords = kDemoData + "cords.vys";     // 400 x 300, drawn from nothing
const std::string kBricks = kDemoData + "bricks2.vys";  // drawn over a photo
const std::string kChelsea = std::string(VYX_SOURCE_DIR) + "/tests/data/chelsea.jpg";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Bytes ReadBytes(const std::string& path) {
    Bytes bytes;
    EXPECT_TRUE(vyx::ReadWholeFile(path.c_str(), bytes)) << path;
    return bytes;
}

// A process id that no process has or will have: ids stay below pid_max,
// which is at most 2^22. (The id of an ended child could be taken by any
// process on a busy machine while the test runs.)
constexpr pid_t kNoProcess = pid_t{1} << 22;

mode_t Permissions(const std::string& path) {
    struct stat status{};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

class ToolFiles : public vyxtest::ToolFolderTest {};

// Files beside an output that look like temporaries, or are the temporaries
// of other runs, stay; only the temporary of an ended run that nobody holds
// goes.
TEST_F(ToolFiles, OnlyStaleTemporariesOfEndedRunsAreRemoved) {
    fs::copy_file(kChelsea, Path("chelsea.jpg"));
    const std::string dead = std::to_string(kNoProcess), alive = std::to_string(getpid());
    struct Case {
        std::string args, folder, name;
    };
    const Case cases[] = {
        {"render " + kCords + " -o " + Path("result.png"), "", "result.png"},
        {"apply " + kBricks + " " + Path("chelsea.jpg") + " -o " + Path("out"), "out", "chelsea.png"},
        {"animate " + kCords + " --record 2 --word 3 --step 1 --frames 1 -o " + Path("frames"), "frames",
         "frame-0001.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::create_directories(dir_ / c.folder);
        const auto at = [&](const std::string& name) { return (dir_ / c.folder / name).string(); };
        const std::vector<std::string> kept = {
            c.name + ".backup", c.name + ".before", c.name + ".ABCDEF", ".vyx-look-alike",
            ".vyx-tmp-" + c.name, ".vyx-tmp-" + dead + "-Ab12Cd-other.png",  // another output's
            ".vyx-tmp-" + alive + "-Ab12Cd-" + c.name,                       // a run still going
            ".vyx-tmp-" + dead + "-Lk9Lk9-" + c.name,                        // held by a writer
            ".vyx-tmp-" + dead + "-Ab12C-" + c.name, ".vyx-tmp-x" + dead + "-Ab12Cd-" + c.name,
        };
        for (const std::string& name : kept) WriteText((fs::path(c.folder) / name).string(), "a user's file");
        WriteText((fs::path(c.folder) / (".vyx-tmp-" + dead + "-Zz09aB-" + c.name)).string(), "half an image");
        const int held = open(at(".vyx-tmp-" + dead + "-Lk9Lk9-" + c.name).c_str(), O_RDONLY);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        const ToolRun run = Run(c.args + " -q");
        close(held);
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> expected = kept;
        expected.push_back(c.name);
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> found = Entries(c.folder);
        std::erase(found, "chelsea.jpg");
        std::erase(found, "out");
        std::erase(found, "frames");
        EXPECT_EQ(found, expected);
        for (const std::string& name : kept) EXPECT_EQ(Slurp(at(name)), "a user's file") << name;
    }
}

// Every command that writes refuses an output that is one of its inputs, by
// name, through a hard link or through a symbolic link, and writes nothing.
TEST_F(ToolFiles, AnOutputThatIsAnInputIsRefusedUnlessInPlace) {
    fs::copy_file(kChelsea, Path("photo.jpg"));
    fs::copy_file(kCords, Path("s.vys"));
    fs::create_hard_link(Path("photo.jpg"), Path("hard.jpg"));
    fs::create_symlink("photo.jpg", Path("soft.jpg"));
    fs::create_hard_link(Path("s.vys"), Path("script.png"));
    fs::create_symlink("s.vys", Path("script.webp"));
    fs::create_directories(Path("out"));
    fs::copy_file(kChelsea, Path("out/photo.jpg"));
    fs::create_directories(Path("frames"));
    fs::create_symlink("../s.vys", Path("frames/frame-0001.png"));
    const Bytes grey(4 * 2 * 4, 0x40);
    ASSERT_TRUE(VYX_SaveBMPImage(Path("pic.bmp").c_str(), grey.data(), 4, 2));
    WriteText("s.txt", "width 4\nheight 2\neffect image-layer image \"pic.bmp\" compressed\n");
    WriteText("m.txt", "width 4\nheight 2\neffect invert\n");
    const std::vector<std::string> inputs = {"photo.jpg", "s.vys", "s.txt", "m.txt", "pic.bmp", "out/photo.jpg"};
    std::map<std::string, std::string> before;
    for (const std::string& name : inputs) before[name] = Slurp(Path(name));
    const std::string script = Path("s.vys"), photo = " " + Path("photo.jpg");
    const std::pair<std::string, std::string> cases[] = {
        {"apply " + script + photo + " -o " + Path("photo.jpg"), "photo.jpg is also an input"},
        {"apply " + script + photo + " -o " + Path("hard.jpg"), "hard.jpg is the same file as the input" + photo},
        {"apply " + script + photo + " -o " + Path("soft.jpg"), "soft.jpg is the same file as the input" + photo},
        {"apply " + script + " " + Path("out/photo.jpg") + " --format jpg -o " + Path("out"),
         "out/photo.jpg is also an input"},
        {"apply " + script + photo + " -o " + Path("script.png"), "the same file as the input " + script},
        {"render " + script + " -o " + Path("script.png"), "the same file as the input " + script},
        {"animate " + script + " --record 2 --word 3 --step 1 --frames 1 -o " + Path("script.webp"),
         "the same file as the input " + script},
        {"animate " + script + " --record 2 --word 3 --step 1 --frames 1 -o " + Path("frames"),
         "frame-0001.png is the same file as the input " + script},
        {"compile " + Path("m.txt") + " " + Path("m.txt"), "m.txt is also an input"},
        {"compile " + Path("s.txt") + " " + Path("pic.bmp"), "pic.bmp is also an input"},
        {"dump " + script + " -o " + Path("script.png"), "the same file as the input " + script},
    };
    for (const auto& [args, message] : cases) {
        const ToolRun run = Run(args);
        EXPECT_EQ(run.status, 1) << args << "\n" << run.err;
        EXPECT_TRUE(Contains(run.err, message + ": writing it would replace the input; choose another output, or "
                                                "add --in-place to replace it"))
            << args << "\n" << run.err;
    }
    for (const std::string& name : inputs) EXPECT_EQ(Slurp(Path(name)), before[name]) << name;
    EXPECT_TRUE(fs::is_symlink(Path("soft.jpg")));

    // Asked for, the result replaces the photo, through the link too; the
    // hard link keeps the photo it shared.
    ASSERT_EQ(Run("apply " + script + photo + " -o " + Path("result.jpg") + " -q").status, 0);
    ASSERT_EQ(Run("apply " + script + photo + " -o " + Path("soft.jpg") + " -q --in-place").status, 0);
    EXPECT_EQ(ReadBytes(Path("photo.jpg")), ReadBytes(Path("result.jpg")));
    EXPECT_EQ(Slurp(Path("hard.jpg")), before["photo.jpg"]);
    ASSERT_EQ(Run("compile " + Path("m.txt") + " " + Path("m.txt") + " --in-place").status, 0);
    EXPECT_EQ(Slurp(Path("m.txt")).substr(4, 4), "VYS2");
}

// A replaced output keeps its permissions (and, where the system lets the
// tool set them, its owner and group); a link is written through, so it
// stays a link and the file it names gets the result, made if missing.
TEST_F(ToolFiles, ReplacedOutputsKeepTheirPermissionsAndLinks) {
    ASSERT_EQ(Run("render " + kCords + " -q -o " + Path("expected.png")).status, 0);
    ASSERT_EQ(Run("render " + kCords + " -q -o " + Path("expected.bmp")).status, 0);
    fs::create_directories(Path("real"));
    // Written by the tool's own writer (PNG) and by the library's (BMP).
    for (const std::string extension : {".png", ".bmp"}) {
        SCOPED_TRACE(extension);
        const std::string own = Path("own" + extension), link = Path("link" + extension);
        const std::string target = Path("real/target" + extension), dangling = Path("dangling" + extension);
        for (const std::string name : {"own", "real/target"}) {
            WriteText(name + extension, "old");
            ASSERT_EQ(chmod(Path(name + extension).c_str(), 0640), 0);
        }
        // Root may hand the file to anyone, and so may keep its owner.
        const bool root = geteuid() == 0;
        if (root) {
            ASSERT_EQ(chown(own.c_str(), 1234, 5678), 0);
        }
        fs::create_symlink("real/target" + extension, link);
        fs::create_symlink("real/new" + extension, dangling);
        for (const std::string& output : {own, link, dangling}) {
            const ToolRun run = Run("render " + kCords + " -q -o " + output);
            ASSERT_EQ(run.status, 0) << output << "\n" << run.err;
        }
        EXPECT_EQ(ReadBytes(own), ReadBytes(Path("expected" + extension)));
        EXPECT_EQ(ReadBytes(target), ReadBytes(Path("expected" + extension)));
        EXPECT_EQ(ReadBytes(Path("real/new" + extension)), ReadBytes(Path("expected" + extension)));
        EXPECT_EQ(Permissions(own), 0640u);
        EXPECT_EQ(Permissions(target), 0640u);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_symlink(dangling));
        struct stat status{};
        ASSERT_EQ(stat(own.c_str(), &status), 0);
        if (root) {
            EXPECT_EQ(std::pair(status.st_uid, status.st_gid), std::pair(uid_t{1234}, gid_t{5678}));
        }
    }
    // A new file is made as any other: 0666 less the umask.
    const mode_t mask = umask(022);
    umask(mask);
    EXPECT_EQ(Permissions(Path("expected.png")), 0666u & ~mask);
    EXPECT_EQ(Permissions(Path("expected.bmp")), 0666u & ~mask);
    // A device is written into, never replaced: a user (root, say) may
    // discard the result.
    EXPECT_EQ(Run("render " + kCords + " -q -o /dev/null").status, 0);
    for (const std::string format : {"png", "jpg"}) {
        EXPECT_EQ(Run("apply " + kBricks + " " + kChelsea + " -q -o /dev/null --format " + format).status, 0);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // A link that cannot be followed is refused, never replaced by a file.
    fs::create_symlink("loop-b.png", Path("loop-a.png"));
    fs::create_symlink("loop-a.png", Path("loop-b.png"));
    const ToolRun loop = Run("render " + kCords + " -q -o " + Path("loop-a.png"));
    EXPECT_EQ(loop.status, 1);
    EXPECT_TRUE(Contains(loop.err, "loop-a.png: cannot write the file (Too many levels of symbolic links)"))
        << loop.err;
    EXPECT_TRUE(fs::is_symlink(Path("loop-a.png")));
    // No temporary is left beside the links or the files they name.
    for (const std::string folder : {"", "real"}) {
        for (const std::string& name : Entries(folder)) EXPECT_FALSE(name.starts_with(".vyx-tmp-")) << name;
    }
}

// Inputs from pipes and standard input give what the same files give; a
// JPEG is read once, so a pipe works for it too.
TEST_F(ToolFiles, PipesAndStandardInputGiveWhatFilesGive) {
    ASSERT_EQ(mkfifo(Path("photo.jpg").c_str(), 0600), 0);
    WriteText("s.txt", "width 4\nheight 2\neffect invert\n");
    ASSERT_EQ(Run("apply " + kBricks + " " + kChelsea + " -q -o " + Path("expected.png")).status, 0);
    ASSERT_EQ(Run("render " + kCords + " -q -o " + Path("expected-render.png")).status, 0);
    ASSERT_EQ(Run("compile " + Path("s.txt") + " " + Path("expected.vys")).status, 0);
    const std::string animate = "animate " + kCords + " --record 2 --word 3 --step 1 --frames 2 -q -o ";
    ASSERT_EQ(Run(animate + Path("expected.webp")).status, 0);
    const std::string feed = "timeout 60 cat " + kChelsea + " >" + Path("photo.jpg") + " & ";
    struct Case {
        std::string args, shell, input, output, expected;
    };
    const Case cases[] = {
        {"apply " + kBricks + " " + Path("photo.jpg") + " -q -o " + Path("piped.png"), feed, "/dev/null",
         Path("piped.png"), Path("expected.png")},
        {"apply " + kBricks + " - -q -o " + Path("stdin.png"), "", kChelsea, Path("stdin.png"), Path("expected.png")},
        {"apply " + kBricks + " /dev/stdin -q -o " + Path("devstdin.png"), "", kChelsea, Path("devstdin.png"),
         Path("expected.png")},
        {"apply " + kBricks + " " + kChelsea + " -q -o -", "", "/dev/null", "", Path("expected.png")},
        {"render - -q -o " + Path("render.png"), "", kCords, Path("render.png"), Path("expected-render.png")},
        {"render " + kCords + " -q -o -", "", "/dev/null", "", Path("expected-render.png")},
        {"compile - -", "", Path("s.txt"), "", Path("expected.vys")},
        {animate + "-", "", "/dev/null", "", Path("expected.webp")},
        {"dump - -o -", "", Path("expected.vys"), "", Path("s.txt")},
    };
    for (const Case& c : cases) {
        const ToolRun run = Run(c.args, c.shell, c.input);
        ASSERT_EQ(run.status, 0) << c.args << "\n" << run.err;
        const std::string written = c.output.empty() ? run.out : Slurp(c.output);
        if (c.args.starts_with("dump")) {
            EXPECT_TRUE(Contains(written, "effect invert")) << written;
        } else {
            EXPECT_EQ(written, Slurp(c.expected)) << c.args;
        }
    }
}

// Folders, devices and inputs beyond their limit are refused with the
// reason, at once, whatever the command.
TEST_F(ToolFiles, DevicesFoldersAndOversizedInputsAreRefused) {
    fs::create_directories(Path("folder.vys"));
    WriteText("zero.txt", "width 4\nheight 2\neffect image-layer image \"/dev/zero\" compressed\n");
    // Sparse files: their size is refused before a byte is read.
    const auto sparse = [&](const std::string& name, uint64_t bytes) {
        std::ofstream(Path(name)).close();
        fs::resize_file(Path(name), bytes);
        return Path(name);
    };
    const std::string bigPhoto = sparse("big.jpg", (uint64_t{64} << 20) + 17);
    const std::string bigScript = sparse("big.vys", (uint64_t{1} << 30) + 1);
    ASSERT_EQ(mkfifo(Path("endless.jpg").c_str(), 0600), 0);
    const std::string endless = "timeout 60 head -c 70000000 /dev/zero >" + Path("endless.jpg") + " & ";
    const std::string device = "(a character device; only files and pipes are read)";
    struct Case {
        std::string args, shell, message;
    };
    const Case cases[] = {
        {"info /dev/zero", "", "/dev/zero: cannot read the script " + device},
        {"render /dev/zero -o " + Path("out.png"), "", "/dev/zero: cannot read the script " + device},
        {"apply " + kBricks + " /dev/zero -o " + Path("out.png"), "", "/dev/zero: cannot read the file " + device},
        {"compile " + Path("zero.txt") + " " + Path("out.vys"), "", "cannot read image '/dev/zero' " + device},
        {"dump /dev/null", "", "/dev/null: cannot read the file " + device},
        {"info " + Path("folder.vys"), "", "folder.vys: cannot read the script (Is a directory)"},
        {"info " + bigScript, "",
         "big.vys: cannot read the script (larger than 1073741824 bytes, the limit for scripts)"},
        {"apply " + kBricks + " " + bigPhoto + " --max-pixels 1 -o " + Path("out.png"), "",
         "big.jpg: cannot read the file (larger than 67108880 bytes, the limit for photos of at most 1 pixels "
         "(--max-pixels))"},
        {"apply " + kBricks + " " + Path("endless.jpg") + " --max-pixels 1 -o " + Path("out.png"), endless,
         "endless.jpg: cannot read the file (larger than 67108880 bytes"},
        {"apply - - -o " + Path("out.png"), "", "standard input (-) gives either the script or a photo, not both"},
        {"apply " + kBricks + " - " + kChelsea + " -o " + Path("out"), "", "must be the only photo, with -o FILE"},
        {"apply " + kBricks + " " + kChelsea + " " + kChelsea + " -o -", "", "-o - (standard output) takes the result"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Run(c.args, c.shell);
        EXPECT_NE(run.status, 0) << c.args;
        EXPECT_TRUE(Contains(run.err, c.message)) << c.args << "\n" << run.err;
    }
    EXPECT_FALSE(fs::exists(Path("out.png")));
    EXPECT_FALSE(fs::exists(Path("out.vys")));
}

// The commands that hold images start the tool again to set its memory
// settings (huge pages); it keeps its name in ps and /proc, not the "exe"
// of /proc/self/exe.
TEST_F(ToolFiles, TheRestartedToolKeepsItsName) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const std::string result = Path("restarted.png");
    const pid_t tool = fork();
    if (tool == 0) {
        dup2(input[0], STDIN_FILENO);
        close(input[0]);
        close(input[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        // Without settings of its own the tool always starts itself again.
        unsetenv("GLIBC_TUNABLES");
        execl(VYX_TOOL_PATH, "vyx", "apply", kBricks.c_str(), "-", "-o", result.c_str(), nullptr);
        _exit(127);
    }
    close(input[0]);
    // Restarted, it runs the tool with the settings in its environment, and
    // waits for the photo on its input.
    const std::string proc = "/proc/" + std::to_string(tool);
    const std::string self = fs::canonical(VYX_TOOL_PATH).string();
    bool restarted = false;
    // Up to five minutes: a machine busy with builds may be slow to exec.
    for (int tries = 0; tries < 30000 && !restarted; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::error_code ec;
        restarted = fs::read_symlink(proc + "/exe", ec) == self &&
                    Contains(Slurp(proc + "/environ"), "glibc.malloc.hugetlb");
    }
    const std::string name = Slurp(proc + "/comm");
    close(input[1]);
    waitpid(tool, nullptr, 0);
    ASSERT_TRUE(restarted);
    EXPECT_EQ(name, "vyx\n");
}

}  // namespace
