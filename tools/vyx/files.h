// Files written whole or not at all: everything goes to a temporary file in
// the target's own folder, renamed over the target only once complete, so a
// failure never leaves a partial file and never damages an existing one.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vyx::tool {

// Writes `bytes` to `path` through a temporary file.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// Lets `fill` write the temporary file by name (for writers that open files
// themselves); `fill` returns false, with a reason in `error`, on failure.
bool WriteThroughTemporary(const std::string& path,
                           const std::function<bool(const std::string& temporary, std::string& error)>& fill,
                           std::string& error);

// Removes temporary files that runs killed while writing (SIGKILL, power
// loss) left beside these outputs: only temporaries of these names, and only
// those no running writer holds.
void RemoveStaleTemporaries(const std::vector<std::string>& outputs);

// True when files can be created in `folder`; otherwise false with a reason.
bool CanCreateFilesIn(const std::string& folder, std::string& error);

// True when files can be created in `folder`, or when it is missing and can
// be created (its nearest existing parent takes new entries); otherwise
// false with a reason. Nothing is left behind.
bool CanCreateFolder(const std::string& folder, std::string& error);

// Creates `folder` (and its parents) if missing; then as CanCreateFilesIn.
bool PrepareFolder(const std::string& folder, std::string& error);

}  // namespace vyx::tool
