// Ending the write of an output file, shared by the image writers.
#pragma once
#include <sys/stat.h>

#include <cstdio>

namespace vyx {

// Closes the file and reports whether everything reached it. A half-written
// file is worse than none, so a failed one is removed; devices and pipes stay.
inline bool CloseOutputFile(std::FILE* file, const char* fileName, bool written) {
    struct stat status;
    const bool regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    const bool ok = std::fclose(file) == 0 && written;
    if (!ok && regular) std::remove(fileName);
    return ok;
}

}  // namespace vyx
