#include "script_files.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/loader.h"
#include "files.h"
#include "image_input.h"
#include "script_text.h"

namespace vyx::tool {

bool CompileScriptFile(const std::string& textPath, const std::string& outPath, std::string& error) {
    std::vector<uint8_t> text;
    if (!ReadWholeFile(textPath.c_str(), text)) return error = textPath + ": cannot read the file", false;
    const ImageFiles images{std::filesystem::path(textPath).parent_path().string(), ReadImageFile};
    std::vector<uint8_t> vys;
    const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
    return CompileScriptText(view, textPath, images, vys, error) && WriteFileAtomically(outPath, vys, error);
}

bool DumpScriptFile(const std::string& vysPath, std::string& text, std::string& error) {
    std::vector<uint8_t> vys;
    if (!ReadWholeFile(vysPath.c_str(), vys)) return error = vysPath + ": cannot read the file", false;
    if (DumpScriptText(vys, text, error)) return true;
    error = vysPath + ": " + error;
    return false;
}

}  // namespace vyx::tool
