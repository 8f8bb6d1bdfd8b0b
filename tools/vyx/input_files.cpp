#include "input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vyx::tool {
namespace {

// Why a file of this type is not read, or empty when it is: a device or a
// socket would be read for ever or with side effects, a folder not at all.
std::string RefusedType(mode_t mode) {
    if (S_ISREG(mode) || S_ISFIFO(mode)) return "";
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    const char* kind = S_ISCHR(mode) ? "a character device" : S_ISBLK(mode) ? "a block device" : "a socket";
    return std::string(kind) + "; only files and pipes are read";
}

std::string TooLarge(const ByteLimit& limit) {
    return "larger than " + std::to_string(limit.bytes) + " bytes, the limit for " + limit.of;
}

// Reads until the end, or fails once more than the limit has come.
bool ReadAll(int fd, const ByteLimit& limit, std::vector<uint8_t>& bytes, std::string& error) {
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error = std::strerror(errno), false;
        if (n == 0) return true;
        if (static_cast<uint64_t>(n) > limit.bytes - bytes.size()) return error = TooLarge(limit), false;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

bool ReadDescriptor(int fd, const ByteLimit& limit, std::vector<uint8_t>& bytes, std::string& error,
                    FileIdentity* identity) {
    struct stat status;
    if (fstat(fd, &status) != 0) return error = std::strerror(errno), false;
    if (const std::string refused = RefusedType(status.st_mode); !refused.empty()) {
        return error = refused, false;
    }
    if (S_ISREG(status.st_mode)) {
        if (static_cast<uint64_t>(status.st_size) > limit.bytes) return error = TooLarge(limit), false;
        bytes.reserve(static_cast<size_t>(status.st_size));
    }
    if (identity) *identity = {status.st_dev, status.st_ino};
    return ReadAll(fd, limit, bytes, error);
}

// Standard input can be read once only: a second "-" would find it empty.
bool gStandardInputRead = false;

}  // namespace

bool ReadInputFile(const std::string& path, const ByteLimit& limit, std::vector<uint8_t>& bytes, std::string& error,
                   FileIdentity* identity) {
    bytes.clear();
    if (IsStandardStream(path)) {
        if (gStandardInputRead) return error = "standard input was already read", false;
        gStandardInputRead = true;
        return ReadDescriptor(STDIN_FILENO, limit, bytes, error, identity);
    }
    // The type is looked at before opening: opening a device may block or
    // act on it.
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return error = std::strerror(errno), false;
    if (const std::string refused = RefusedType(status.st_mode); !refused.empty()) {
        return error = refused, false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return error = std::strerror(errno), false;
    const bool read = ReadDescriptor(fd, limit, bytes, error, identity);
    close(fd);
    return read;
}

std::string InputName(const std::string& path) { return IsStandardStream(path) ? "standard input" : path; }

bool IdentityOf(const std::string& path, FileIdentity& identity) {
    struct stat status;
    if (IsStandardStream(path) || stat(path.c_str(), &status) != 0) return false;
    identity = {status.st_dev, status.st_ino};
    return true;
}

void InputFiles::Add(const std::string& path) {
    if (FileIdentity identity; IdentityOf(path, identity)) Add(path, identity);
}

void InputFiles::Add(const std::string& path, const FileIdentity& identity) { files_.emplace_back(path, identity); }

bool InputFiles::CheckNotAnInput(const std::string& output, std::string& error) const {
    FileIdentity target;
    if (!IdentityOf(output, target)) return true;
    for (const auto& [path, identity] : files_) {
        if (identity != target) continue;
        const std::string which = path == output ? " is also an input" : " is the same file as the input " + path;
        return error = output + which +
                       ": writing it would replace the input; choose another output, or add --in-place to replace it",
               false;
    }
    return true;
}

}  // namespace vyx::tool
