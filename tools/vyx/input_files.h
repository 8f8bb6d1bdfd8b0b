// Files the tool reads: each is opened once and read through that one
// descriptor, up to a stated number of bytes, so that a pipe, a file that
// grows while it is read or a device never costs more than its limit. Only
// regular files and pipes are read; "-" is standard input.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vyx::tool {

// The name that stands for standard input or standard output.
inline bool IsStandardStream(const std::string& path) { return path == "-"; }

// How many bytes a file may hold, and what the limit is for, as the reason
// for refusing a larger one says it ("scripts").
struct ByteLimit {
    uint64_t bytes;
    std::string of;
};

// Scripts and script text larger than this are refused.
constexpr uint64_t kScriptBytes = uint64_t{1} << 30;
inline ByteLimit ScriptLimit() { return {kScriptBytes, "scripts"}; }

// One file as the system knows it, whatever name reached it (hard and
// symbolic links included).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A file read whole, or false with the reason alone, for the caller's "cannot
// read ... (reason)": missing, a folder, a device, no permission, more than
// `limit` bytes. `identity`, when given, is set to the file that was read.
bool ReadInputFile(const std::string& path, const ByteLimit& limit, std::vector<uint8_t>& bytes, std::string& error,
                   FileIdentity* identity = nullptr);

// The name of an input in messages: "standard input" for "-".
std::string InputName(const std::string& path);

// The file `path` names now, following symbolic links; false when there is
// none (or it cannot be looked at).
bool IdentityOf(const std::string& path, FileIdentity& identity);

// The files a command reads, by name, so that none of them is replaced by an
// output unless the user asks for it (--in-place).
class InputFiles {
public:
    // Notes the file `path` names, if any (a missing one cannot be replaced).
    void Add(const std::string& path);
    void Add(const std::string& path, const FileIdentity& identity);
    // False, with a reason, when `output` is one of the inputs.
    bool CheckNotAnInput(const std::string& output, std::string& error) const;

private:
    std::vector<std::pair<std::string, FileIdentity>> files_;
};

}  // namespace vyx::tool
