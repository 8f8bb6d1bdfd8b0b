#include "worker_processes.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace vyx::tool {
namespace {

// A result as it crosses its pipe. It fits in PIPE_BUF bytes, less than a
// pipe holds, so a worker never waits for the caller to read it.
struct MessageHead {
    uint32_t ok;
    uint32_t errorLength;
    uint32_t warningLength;
    uint32_t noticeLength;
    std::array<double, 3> seconds;
};
// The error, the warning and the notice share what is left.
constexpr size_t kMaxTextLength = PIPE_BUF - sizeof(MessageHead);

struct Worker {
    size_t item;
    int resultFd;
};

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

std::vector<uint8_t> ReadToEnd(int fd) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[PIPE_BUF];
    for (;;) {
        const ssize_t r = read(fd, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return bytes;
        bytes.insert(bytes.end(), chunk, chunk + r);
    }
}

// A worker must not go on for minutes on a photo nobody waits for: it gets
// SIGTERM (which removes its temporary file) when the caller ends.
void EndWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The caller may have ended before the line above.
    if (getppid() == parent) return;
    raise(SIGTERM);
    _exit(1);  // SIGTERM is ignored
}

[[noreturn]] void WorkerMain(size_t item, int resultFd, const std::function<ItemResult(size_t)>& work) {
    const ItemResult result = work(item);
    const std::string error = result.error.substr(0, kMaxTextLength);
    const std::string warning = result.warning.substr(0, kMaxTextLength - error.size());
    const std::string notice = result.notice.substr(0, kMaxTextLength - error.size() - warning.size());
    const MessageHead head{result.ok ? 1u : 0u, static_cast<uint32_t>(error.size()),
                           static_cast<uint32_t>(warning.size()), static_cast<uint32_t>(notice.size()),
                           result.seconds};
    std::vector<uint8_t> message(sizeof head);
    std::memcpy(message.data(), &head, sizeof head);
    message.insert(message.end(), error.begin(), error.end());
    message.insert(message.end(), warning.begin(), warning.end());
    message.insert(message.end(), notice.begin(), notice.end());
    WriteAll(resultFd, message.data(), message.size());
    // Leave without running the caller's exit handlers or flushing its buffers.
    _exit(0);
}

std::string HowItEnded(int status) {
    if (WIFSIGNALED(status)) return "the worker process was killed by signal " + std::to_string(WTERMSIG(status));
    return "the worker process ended with status " + std::to_string(WEXITSTATUS(status)) + " and no result";
}

ItemResult Failed(std::string why) { return {false, std::move(why), {}, "", ""}; }

ItemResult ResultOf(const std::vector<uint8_t>& message, int status) {
    MessageHead head{};
    if (message.size() < sizeof head) return Failed(HowItEnded(status));
    std::memcpy(&head, message.data(), sizeof head);
    if (uint64_t{head.errorLength} + head.warningLength + head.noticeLength != message.size() - sizeof head) {
        return Failed("garbled result from its worker process");
    }
    const auto error = message.begin() + sizeof head, warning = error + head.errorLength,
               notice = warning + head.warningLength;
    return {head.ok != 0, std::string(error, warning), head.seconds, std::string(warning, notice),
            std::string(notice, message.end())};
}

// Starts the worker for `item`; false when no process can be started.
bool Start(size_t item, const std::function<ItemResult(size_t)>& work, std::map<pid_t, Worker>& running) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        EndWithParent(parent);
        WorkerMain(item, fds[1], work);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    running[pid] = Worker{item, fds[0]};
    return true;
}

}  // namespace

void RunInWorkerProcesses(size_t count, int workers, const std::function<ItemResult(size_t)>& work,
                          const std::function<void(size_t, const ItemResult&)>& done) {
    const size_t limit = workers > 1 ? static_cast<size_t>(workers) : 1;
    std::fflush(nullptr);
    std::map<pid_t, Worker> running;
    size_t next = 0;
    while (next < count || !running.empty()) {
        while (next < count && running.size() < limit) {
            if (!Start(next, work, running)) done(next, Failed("cannot start a worker process"));
            ++next;
        }
        if (running.empty()) continue;
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0 && errno == EINTR) continue;
        if (pid < 0) {
            for (const auto& [lost, worker] : running) {
                close(worker.resultFd);
                done(worker.item, Failed("lost track of its worker process"));
            }
            return;
        }
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        const Worker worker = it->second;
        running.erase(it);
        // The worker has ended: its whole message is in the pipe.
        const std::vector<uint8_t> message = ReadToEnd(worker.resultFd);
        close(worker.resultFd);
        done(worker.item, ResultOf(message, status));
    }
}

}  // namespace vyx::tool
