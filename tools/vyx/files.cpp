#include "files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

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

// A temporary is named PATH.XXXXXX, six letters or digits, and its writer
// holds a lock on it until it is renamed or removed; one that nobody holds
// was left by a writer that was killed.
constexpr size_t kTemporarySuffix = 7;

bool IsTemporaryName(const std::string& name, const std::set<std::string>& targets) {
    if (name.size() <= kTemporarySuffix || name[name.size() - kTemporarySuffix] != '.') return false;
    const auto letters = name.end() - (kTemporarySuffix - 1);
    if (!std::all_of(letters, name.end(), [](unsigned char c) { return std::isalnum(c); })) return false;
    return targets.contains(name.substr(0, name.size() - kTemporarySuffix));
}

void RemoveIfNobodyWrites(const std::string& temporary) {
    const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
        unlink(temporary.c_str());
    }
    close(fd);
}

// A new, empty temporary file beside `path`, readable as a normal new file
// would be and locked while this process writes it; false when it cannot be
// created.
bool CreateTemporary(const std::string& path, std::string& temporary, int& fd, std::string& error) {
    temporary = path + ".XXXXXX";
    fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return error = path + ": cannot create the file (" + Reason(errno) + ")", false;
    Track(temporary);
    flock(fd, LOCK_EX);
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
    // The writer opens the file by name; this descriptor only holds the lock.
    const bool filled = fill(temporary, error);
    if (!filled) Discard(temporary);
    const bool committed = filled && Commit(temporary, path, error);
    close(fd);
    return committed;
}

void RemoveStaleTemporaries(const std::vector<std::string>& outputs) {
    std::map<std::filesystem::path, std::set<std::string>> targetsByFolder;
    for (const std::string& output : outputs) {
        const std::filesystem::path path(output);
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
        targetsByFolder[folder].insert(path.filename().string());
    }
    for (const auto& [folder, targets] : targetsByFolder) {
        std::error_code ec;
        const std::filesystem::directory_iterator end;
        for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != end; it.increment(ec)) {
            if (IsTemporaryName(it->path().filename().string(), targets)) RemoveIfNobodyWrites(it->path().string());
        }
    }
}

// 0 when a file can be created in `folder`, else the system's error. Only
// creating one tells for sure (permissions, read-only mounts, root).
int ProbeFolder(const std::string& folder) {
    std::string probe = (std::filesystem::path(folder) / ".vyx-probe-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) return errno;
    close(fd);
    std::remove(probe.c_str());
    return 0;
}

bool CanCreateFilesIn(const std::string& folder, std::string& error) {
    const std::string shown = folder.empty() ? "." : folder;
    const int err = ProbeFolder(shown);
    if (err != 0) return error = "cannot write in the folder '" + shown + "' (" + Reason(err) + ")", false;
    return true;
}

bool CanCreateFolder(const std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(folder, ec)) return CanCreateFilesIn(folder, error);
    fs::path parent = fs::path(folder).parent_path();
    while (!parent.empty() && !fs::exists(parent, ec) && parent != parent.parent_path()) parent = parent.parent_path();
    if (parent.empty()) parent = ".";
    const int err = fs::is_directory(parent, ec) ? ProbeFolder(parent.string()) : ENOTDIR;
    if (err != 0) return error = folder + ": cannot create the folder (" + Reason(err) + ")", false;
    return true;
}

bool PrepareFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return error = folder + ": cannot create the folder (" + ec.message() + ")", false;
    return CanCreateFilesIn(folder, error);
}

}  // namespace vyx::tool
