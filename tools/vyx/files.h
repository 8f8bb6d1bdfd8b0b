// Files written whole or not at all: everything goes to a temporary file
// beside the target, renamed over the target only once complete, so a
// failure never leaves a partial file and never damages an existing one.
//
// A temporary is named .vyx-tmp-PID-XXXXXX-NAME (PID the writing process,
// XXXXXX six random letters or digits, NAME the target's own name, cut to
// fit), and its writer holds a lock on it while it writes. A target that is
// a symbolic link is written through: the file it names is replaced and the
// link stays. A replaced file keeps its permissions, and its owner and group
// where the system lets this process set them. Nothing but a regular file is
// ever replaced.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vyx::tool {

// Takes the next bytes of a file; false when they could not be written.
using ByteSink = std::function<bool(std::span<const uint8_t> bytes)>;
// Hands a file's bytes in order to the sink it is given; false on failure,
// with a reason in `error`, or none when the sink refused.
using ByteProducer = std::function<bool(const ByteSink& sink, std::string& error)>;

// Writes `bytes` to `path` through a temporary file.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
// The same with the bytes written as they are made.
bool WriteFileAtomically(const std::string& path, const ByteProducer& produce, std::string& error);

// Lets `fill` write the temporary file by name (for writers that open files
// themselves); `fill` returns false, with a reason in `error`, on failure.
bool WriteThroughTemporary(const std::string& path,
                           const std::function<bool(const std::string& temporary, std::string& error)>& fill,
                           std::string& error);

// True for an output that is written as a stream, not replaced: "-"
// (standard output), and an existing pipe or character device (/dev/null).
bool IsStreamOutput(const std::string& path);

// As WriteFileAtomically, or straight into a stream output.
bool WriteOutputFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
// Into a stream output as the bytes are made.
bool WriteOutputStream(const std::string& path, const ByteProducer& produce, std::string& error);

// False, with a reason, when standard output is a terminal: binary output
// is for files and pipes.
bool CheckBinaryOutput(const std::string& path, std::string& error);

// The file writing `path` replaces or creates: symbolic links followed, even
// to a file that does not exist yet. `path` itself when it is no link.
std::string FollowLinks(const std::string& path);
// The folder in which that file is written ("." for a bare name).
std::string OutputFolder(const std::string& path);

// Removes temporary files that runs killed while writing (SIGKILL, power
// loss) left beside these outputs: only temporaries of this program's
// reserved names for these targets, only of processes that no longer run,
// and only those no writer holds.
void RemoveStaleTemporaries(const std::vector<std::string>& outputs);

// True when files can be created in `folder`; otherwise false with a reason.
bool CanCreateFilesIn(const std::string& folder, std::string& error);

// True when files can be created in `folder`, or when it is missing and can
// be created (its nearest existing parent takes new entries); otherwise
// false with a reason. Nothing is left behind.
bool CanCreateFolder(const std::string& folder, std::string& error);

// Creates `folder` (and its parents) if missing; then as CanCreateFilesIn.
bool PrepareFolder(const std::string& folder, std::string& error);

// The folders a run may make for its results: those of `folder` and its
// parents that are missing when it is made are removed again when it ends
// if they are still empty, so that a run that wrote nothing leaves nothing.
class NewFolders {
public:
    explicit NewFolders(const std::string& folder);
    ~NewFolders();
    NewFolders(const NewFolders&) = delete;
    NewFolders& operator=(const NewFolders&) = delete;

private:
    std::vector<std::string> missing_;  // deepest first
};

}  // namespace vyx::tool
