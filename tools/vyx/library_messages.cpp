#include "library_messages.h"

#include "engine/vyx.h"

namespace vyx::tool {

LibraryMessages::LibraryMessages() { VYX_SetMessageHook(&LibraryMessages::Collect, this); }

LibraryMessages::~LibraryMessages() { VYX_SetMessageHook(nullptr, nullptr); }

std::string LibraryMessages::Joined() const {
    std::string joined;
    for (const std::string& text : texts_) joined += (joined.empty() ? "" : "; ") + text;
    return joined;
}

// The caption names the library, which the tool's own wording already does.
void LibraryMessages::Collect(const char*, const char* text, void* context) {
    static_cast<LibraryMessages*>(context)->texts_.emplace_back(text);
}

}  // namespace vyx::tool
