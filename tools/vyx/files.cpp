#include "files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vyx::tool {
namespace {

std::string Reason(int err) { return std::strerror(err); }

// The temporary file this process is writing, removed when a signal (Ctrl-C,
// a scheduler's SIGTERM) ends the process, so that no stray file is left.
char gTemporary[4096];
volatile sig_atomic_t gWritingTemporary = 0;

void RemoveTemporaryAndStop(int signal) {
    if (gWritingTemporary) unlink(gTemporary);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Track(const std::string& temporary) {
    static const bool installed = [] {
        for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, RemoveTemporaryAndStop);
        return true;
    }();
    (void)installed;
    gWritingTemporary = 0;
    if (temporary.size() >= sizeof gTemporary) return;
    std::memcpy(gTemporary, temporary.c_str(), temporary.size() + 1);
    gWritingTemporary = 1;
}

// Removes the temporary file if it is still there.
void Discard(const std::string& temporary) {
    gWritingTemporary = 0;
    std::remove(temporary.c_str());
}

// A new, empty temporary file beside `path`, readable as a normal new file
// would be; false when it cannot be created.
bool CreateTemporary(const std::string& path, std::string& temporary, int& fd, std::string& error) {
    temporary = path + ".XXXXXX";
    fd = mkstemp(temporary.data());
    if (fd < 0) return error = path + ": cannot create the file (" + Reason(errno) + ")", false;
    Track(temporary);
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
        error = path + ": cannot create the file (" + Reason(errno) + ")";
        close(fd);
        Discard(temporary);
        return false;
    }
    return true;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Commit(const std::string& temporary, const std::string& path, std::string& error) {
    if (std::rename(temporary.c_str(), path.c_str()) == 0) {
        gWritingTemporary = 0;
        return true;
    }
    error = path + ": cannot write the file (" + Reason(errno) + ")";
    Discard(temporary);
    return false;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    std::string temporary;
    int fd = -1;
    if (!CreateTemporary(path, temporary, fd, error)) return false;
    const bool written = WriteAll(fd, bytes);
    const int writeErrno = errno;
    if (close(fd) != 0 || !written) {
        error = path + ": cannot write the file (" + Reason(written ? errno : writeErrno) + ")";
        Discard(temporary);
        return false;
    }
    return Commit(temporary, path, error);
}

bool WriteThroughTemporary(const std::string& path,
                           const std::function<bool(const std::string& temporary, std::string& error)>& fill,
                           std::string& error) {
    std::string temporary;
    int fd = -1;
    if (!CreateTemporary(path, temporary, fd, error)) return false;
    close(fd);
    if (!fill(temporary, error)) {
        Discard(temporary);
        return false;
    }
    return Commit(temporary, path, error);
}

bool CanCreateFilesIn(const std::string& folder, std::string& error) {
    const std::string shown = folder.empty() ? "." : folder;
    // Only creating a file tells for sure (permissions, read-only mounts, root).
    std::string probe = (std::filesystem::path(shown) / ".vyx-probe-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) return error = "cannot write in the folder '" + shown + "' (" + Reason(errno) + ")", false;
    close(fd);
    std::remove(probe.c_str());
    return true;
}

bool PrepareFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return error = folder + ": cannot create the folder (" + ec.message() + ")", false;
    return CanCreateFilesIn(folder, error);
}

}  // namespace vyx::tool
