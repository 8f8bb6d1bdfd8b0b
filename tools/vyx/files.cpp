#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "input_files.h"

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

constexpr std::string_view kTemporaryPrefix = ".vyx-tmp-";
constexpr size_t kRandomLetters = 6;
// The longest file name most file systems take.
constexpr size_t kNameMax = 255;

std::string FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path().string() : ".";
}

// The target's name as a temporary whose name starts with `prefixBytes`
// bytes holds it: cut so that the whole name stays a valid file name.
std::string_view NameInTemporary(std::string_view name, size_t prefixBytes) {
    return name.substr(0, kNameMax - std::min(prefixBytes, kNameMax));
}

bool IsLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The process that wrote temporary `name` for one of `targets`, or 0 when
// `name` is not such a temporary's.
pid_t WriterOf(std::string_view name, const std::set<std::string, std::less<>>& targets) {
    if (!name.starts_with(kTemporaryPrefix)) return 0;
    const std::string_view rest = name.substr(kTemporaryPrefix.size());
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    const size_t digits = static_cast<size_t>(end - rest.data());
    // PID, "-", the random letters, "-", the target's name.
    if (ec != std::errc() || pid <= 0 || rest.size() < digits + kRandomLetters + 2 || rest[digits] != '-' ||
        rest[digits + 1 + kRandomLetters] != '-') {
        return 0;
    }
    const std::string_view letters = rest.substr(digits + 1, kRandomLetters);
    if (!std::all_of(letters.begin(), letters.end(), IsLetterOrDigit)) return 0;
    const size_t prefixBytes = kTemporaryPrefix.size() + digits + kRandomLetters + 2;
    const std::string_view target = name.substr(prefixBytes);
    if (name.size() < kNameMax) return targets.contains(target) ? pid : 0;
    // A name cut to fit.
    const bool named = std::any_of(targets.begin(), targets.end(),
                                   [&](const std::string& t) { return NameInTemporary(t, prefixBytes) == target; });
    return named ? pid : 0;
}

// A process id names a live process if a signal could be sent to it.
bool IsRunning(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

void RemoveIfNobodyWrites(const std::string& temporary) {
    const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
        unlink(temporary.c_str());
    }
    close(fd);
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// A new, empty temporary file beside `target` (no link), locked while this
// process writes it; false when it cannot be created.
bool CreateTemporary(const std::string& target, const std::string& path, std::string& temporary, int& fd,
                     std::string& error) {
    // A link that could not be followed (a loop, a folder that may not be
    // read), a folder or a device is never replaced by a file.
    struct stat status;
    if (lstat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        const std::string why = S_ISLNK(status.st_mode) ? Reason(ELOOP)
                                : S_ISDIR(status.st_mode) ? Reason(EISDIR)
                                                          : "not a regular file";
        return error = path + ": cannot write the file (" + why + ")", false;
    }
    const std::filesystem::path where(target);
    const std::string prefix = std::string(kTemporaryPrefix) + std::to_string(getpid()) + "-XXXXXX-";
    const std::string name(NameInTemporary(where.filename().string(), prefix.size()));
    temporary = (std::filesystem::path(FolderOf(where)) / (prefix + name)).string();
    fd = mkostemps(temporary.data(), static_cast<int>(name.size() + 1), O_CLOEXEC);
    if (fd < 0) return error = path + ": cannot create the file (" + Reason(errno) + ")", false;
    Track(temporary);
    flock(fd, LOCK_EX);
    return true;
}

// Tries to give the file `group`, as a member of it may.
void TryGroup(int fd, gid_t group) {
    if (fchown(fd, static_cast<uid_t>(-1), group) != 0) return;
}

// The new file takes over the permissions of the file it replaces, and its
// owner and group where this process may set them; the set-id and sticky
// bits only with both, so that they never pass to another owner. A new file
// is made as any other: 0666 less the umask.
bool TakeOverAttributes(int fd, const std::string& target, const std::string& path, std::string& error) {
    struct stat old;
    mode_t mode = 0666 & ~CurrentUmask();
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        const bool owned = fchown(fd, old.st_uid, old.st_gid) == 0;
        if (!owned) TryGroup(fd, old.st_gid);
        mode = old.st_mode & (owned ? 07777 : 0777);
    }
    if (fchmod(fd, mode) == 0) return true;
    return error = path + ": cannot write the file (" + Reason(errno) + ")", false;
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

bool Commit(const std::string& temporary, const std::string& target, const std::string& path, std::string& error) {
    if (std::rename(temporary.c_str(), target.c_str()) == 0) {
        gWritingTemporary = 0;
        return true;
    }
    error = path + ": cannot write the file (" + Reason(errno) + ")";
    Discard(temporary);
    return false;
}

// Writes into a descriptor, keeping the reason of a failed write.
ByteSink SinkInto(int fd, int& writeErrno) {
    return [fd, &writeErrno](std::span<const uint8_t> bytes) {
        if (WriteAll(fd, bytes)) return true;
        writeErrno = errno;
        return false;
    };
}

}  // namespace

std::string FollowLinks(const std::string& path) {
    namespace fs = std::filesystem;
    // As many links as the system itself follows in one name.
    constexpr int kMaxLinks = 40;
    fs::path at = path;
    for (int links = 0; links < kMaxLinks; ++links) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) break;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec) break;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at.string();
}

std::string OutputFolder(const std::string& path) { return FolderOf(FollowLinks(path)); }

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    return WriteFileAtomically(path, [&](const ByteSink& sink, std::string&) { return sink(bytes); }, error);
}

bool WriteFileAtomically(const std::string& path, const ByteProducer& produce, std::string& error) {
    const std::string target = FollowLinks(path);
    std::string temporary;
    int fd = -1;
    if (!CreateTemporary(target, path, temporary, fd, error)) return false;
    int writeErrno = 0;
    const ByteSink sink = SinkInto(fd, writeErrno);
    std::string why;
    const bool written = produce(sink, why);
    if (!written || !TakeOverAttributes(fd, target, path, error)) {
        if (!written) error = why.empty() ? path + ": cannot write the file (" + Reason(writeErrno) + ")" : why;
        close(fd);
        Discard(temporary);
        return false;
    }
    // Some file systems report a failed write only when the file is closed.
    if (close(fd) != 0) {
        error = path + ": cannot write the file (" + Reason(errno) + ")";
        Discard(temporary);
        return false;
    }
    return Commit(temporary, target, path, error);
}

bool WriteThroughTemporary(const std::string& path,
                           const std::function<bool(const std::string& temporary, std::string& error)>& fill,
                           std::string& error) {
    const std::string target = FollowLinks(path);
    std::string temporary;
    int fd = -1;
    if (!CreateTemporary(target, path, temporary, fd, error)) return false;
    // The writer opens the file by name; this descriptor holds the lock and
    // sets the attributes.
    const bool filled = fill(temporary, error) && TakeOverAttributes(fd, target, path, error);
    if (!filled) Discard(temporary);
    const bool committed = filled && Commit(temporary, target, path, error);
    close(fd);
    return committed;
}

bool IsStreamOutput(const std::string& path) {
    struct stat status;
    return IsStandardStream(path) ||
           (stat(path.c_str(), &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)));
}

bool WriteOutputFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
    if (!IsStreamOutput(path)) return WriteFileAtomically(path, bytes, error);
    return WriteOutputStream(path, [&](const ByteSink& sink, std::string&) { return sink(bytes); }, error);
}

bool WriteOutputStream(const std::string& path, const ByteProducer& produce, std::string& error) {
    const bool standard = IsStandardStream(path);
    const int fd = standard ? STDOUT_FILENO : open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    const std::string where = standard ? "cannot write to standard output" : path + ": cannot write";
    if (fd < 0) return error = where + " (" + Reason(errno) + ")", false;
    int writeErrno = 0;
    const ByteSink sink = SinkInto(fd, writeErrno);
    std::string why;
    const bool written = produce(sink, why);
    if (!written) error = why.empty() ? where + " (" + Reason(writeErrno) + ")" : why;
    if (!standard && close(fd) != 0 && written) return error = where + " (" + Reason(errno) + ")", false;
    return written;
}

bool CheckBinaryOutput(const std::string& path, std::string& error) {
    if (!IsStandardStream(path) || !isatty(STDOUT_FILENO)) return true;
    return error = "standard output is a terminal: redirect it to a file or a pipe, or give a file name", false;
}

void RemoveStaleTemporaries(const std::vector<std::string>& outputs) {
    std::map<std::string, std::set<std::string, std::less<>>> targetsByFolder;
    for (const std::string& output : outputs) {
        if (IsStreamOutput(output)) continue;
        const std::filesystem::path target(FollowLinks(output));
        targetsByFolder[FolderOf(target)].insert(target.filename().string());
    }
    for (const auto& [folder, targets] : targetsByFolder) {
        std::error_code ec;
        const std::filesystem::directory_iterator end;
        for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != end; it.increment(ec)) {
            const pid_t writer = WriterOf(it->path().filename().string(), targets);
            if (writer > 0 && !IsRunning(writer)) RemoveIfNobodyWrites(it->path().string());
        }
    }
}

namespace {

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

}  // namespace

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

NewFolders::NewFolders(const std::string& folder) {
    namespace fs = std::filesystem;
    fs::path at = folder;
    if (!at.has_filename()) at = at.parent_path();
    std::error_code ec;
    while (!at.empty() && at != at.parent_path() && !fs::exists(fs::symlink_status(at, ec))) {
        missing_.push_back(at.string());
        at = at.parent_path();
    }
}

// rmdir removes only an empty folder: whatever a result (or anyone else)
// put there stays.
NewFolders::~NewFolders() {
    for (const std::string& folder : missing_) rmdir(folder.c_str());
}

}  // namespace vyx::tool
