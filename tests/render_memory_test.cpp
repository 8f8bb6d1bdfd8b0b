// vyx render holds no image of its own: its peak memory is the buffers the
// script draws in and a small allowance, whatever the output format.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "sanitizer.h"
#include "tool_folder.h"

namespace {

// The peak resident memory of `command`, in bytes, as the kernel counts it
// for the descendants a process has waited for: run from a child of its own,
// so that no earlier command of this process counts. -1 if the command failed.
int64_t PeakMemoryOf(const std::string& command) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int status = std::system(command.c_str());
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        const int64_t bytes = status == 0 ? int64_t{usage.ru_maxrss} * 1024 : -1;
        const bool sent = write(fds[1], &bytes, sizeof bytes) == sizeof bytes;
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    int64_t bytes = -1;
    if (pid < 0 || read(fds[0], &bytes, sizeof bytes) != sizeof bytes) bytes = -1;
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return bytes;
}

class RenderMemory : public vyxtest::ToolFolderTest {};

TEST_F(RenderMemory, IsTheScriptsBuffersAndAnAllowance) {
    if (vyxtest::UnderSanitizer()) GTEST_SKIP() << "the sanitizers' shadow memory and quarantine are no part of the tool's";
    // volumetric.vys draws in the canvas, one of its two layers and the
    // scratch buffer; a full-size copy of the image would be a fourth.
    constexpr int64_t kSide = 4096;
    constexpr int64_t kBuffer = (kSide + 4) * (kSide + 4) * 4;
    const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    const int64_t allowance = (int64_t{64} << 20) + cores * (int64_t{2} << 20);
    const std::string script = std::string(VYX_SOURCE_DIR) + "/demos/data/volumetric.vys";
    for (const std::string name : {"v.png", "v.bmp"}) {
        const int64_t peak = PeakMemoryOf(std::string(VYX_TOOL_PATH) + " render " + script + " --size 4096x4096 -q -o " +
                                          Path(name));
        ASSERT_GT(peak, 0) << name;
        EXPECT_LE(peak, 3 * kBuffer + allowance) << name;
    }
}

}  // namespace
