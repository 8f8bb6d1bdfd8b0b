#include "worker_processes.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vyx::tool {
namespace {

// One result as it crosses the pipe. A whole message fits in PIPE_BUF bytes,
// so that messages of different workers never interleave.
struct MessageHead {
    uint32_t index;
    uint32_t ok;
    uint32_t errorLength;
};
constexpr size_t kMaxErrorLength = PIPE_BUF - sizeof(MessageHead);

bool WriteAll(int fd, const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t n) {
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

void SendResult(int fd, size_t index, const ItemResult& result) {
    const std::string error = result.error.substr(0, kMaxErrorLength);
    MessageHead head{static_cast<uint32_t>(index), result.ok ? 1u : 0u, static_cast<uint32_t>(error.size())};
    std::vector<uint8_t> message(sizeof head + error.size());
    std::memcpy(message.data(), &head, sizeof head);
    std::memcpy(message.data() + sizeof head, error.data(), error.size());
    WriteAll(fd, message.data(), message.size());
}

[[noreturn]] void WorkerMain(std::atomic<size_t>& next, size_t count, int resultFd,
                             const std::function<ItemResult(size_t)>& work) {
    for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) SendResult(resultFd, i, work(i));
    close(resultFd);
    // Leave without running the parent's exit handlers or flushing its buffers.
    _exit(0);
}

std::string HowItEnded(int status) {
    if (WIFSIGNALED(status)) return "the worker process was killed by signal " + std::to_string(WTERMSIG(status));
    return "the worker process ended with status " + std::to_string(WEXITSTATUS(status));
}

void RunHere(size_t count, const std::function<ItemResult(size_t)>& work,
             const std::function<void(size_t, const ItemResult&)>& done) {
    for (size_t i = 0; i < count; ++i) done(i, work(i));
}

}  // namespace

void RunInWorkerProcesses(size_t count, int workers, const std::function<ItemResult(size_t)>& work,
                          const std::function<void(size_t, const ItemResult&)>& done) {
    workers = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(workers, 1)), count));
    if (workers <= 1) return RunHere(count, work, done);

    void* shared =
        mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int fds[2];
    if (shared == MAP_FAILED || pipe(fds) != 0) {
        if (shared != MAP_FAILED) munmap(shared, sizeof(std::atomic<size_t>));
        return RunHere(count, work, done);
    }
    auto* next = new (shared) std::atomic<size_t>(0);
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int w = 0; w < workers; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            WorkerMain(*next, count, fds[1], work);
        }
        if (pid > 0) children.push_back(pid);
    }
    close(fds[1]);
    if (children.empty()) {
        close(fds[0]);
        munmap(shared, sizeof(std::atomic<size_t>));
        return RunHere(count, work, done);
    }

    std::vector<bool> reported(count, false);
    MessageHead head{};
    while (ReadAll(fds[0], &head, sizeof head)) {
        std::string error(head.errorLength, '\0');
        if (head.index >= count || head.errorLength > kMaxErrorLength || !ReadAll(fds[0], error.data(), error.size())) {
            break;
        }
        reported[head.index] = true;
        done(head.index, ItemResult{head.ok != 0, error});
    }
    close(fds[0]);

    std::string ending;
    for (const pid_t pid : children) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ending = HowItEnded(status);
    }
    for (size_t i = 0; i < count; ++i) {
        if (!reported[i]) done(i, ItemResult{false, ending.empty() ? "no result from its worker process" : ending});
    }
    next->~atomic();
    munmap(shared, sizeof(std::atomic<size_t>));
}

}  // namespace vyx::tool
