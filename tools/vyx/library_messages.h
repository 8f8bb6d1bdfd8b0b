// The JPEG library's messages (a damaged photo, a failed write) as the tool
// handles them: collected for the file being read or written, so that they
// become part of that file's reason or warning instead of an unattributed
// line on standard error.
#pragma once
#include <string>
#include <vector>

namespace vyx::tool {

// While one lives, the library's messages are collected in it, in order.
// Scopes do not nest: the tool reads or writes one file at a time.
class LibraryMessages {
public:
    LibraryMessages();
    ~LibraryMessages();
    LibraryMessages(const LibraryMessages&) = delete;
    LibraryMessages& operator=(const LibraryMessages&) = delete;

    bool Empty() const { return texts_.empty(); }
    // The texts joined by "; ".
    std::string Joined() const;

private:
    static void Collect(const char* caption, const char* text, void* context);

    std::vector<std::string> texts_;
};

}  // namespace vyx::tool
