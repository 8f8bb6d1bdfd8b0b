#include "script_files.h"

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "files.h"
#include "image_input.h"
#include "input_files.h"
#include "script_text.h"

namespace vyx::tool {
namespace {

bool ReadScriptInput(const std::string& path, std::vector<uint8_t>& bytes, InputFiles& inputs, std::string& error) {
    FileIdentity identity;
    if (!ReadInputFile(path, ScriptLimit(), bytes, error, &identity)) {
        return error = InputName(path) + ": cannot read the file (" + error + ")", false;
    }
    if (!IsStandardStream(path)) inputs.Add(path, identity);
    return true;
}

bool WriteUnlessInput(const std::string& outPath, std::span<const uint8_t> bytes, const InputFiles& inputs,
                      bool inPlace, std::string& error) {
    if (!inPlace && !inputs.CheckNotAnInput(outPath, error)) return false;
    return WriteOutputFile(outPath, bytes, error);
}

}  // namespace

bool CompileScriptFile(const std::string& textPath, const std::string& outPath, std::string& error,
                       bool inPlace) {
    if (!CheckBinaryOutput(outPath, error)) return false;
    std::vector<uint8_t> text;
    InputFiles inputs;
    if (!ReadScriptInput(textPath, text, inputs, error)) return false;
    const std::string folder = IsStandardStream(textPath) ? "" : std::filesystem::path(textPath).parent_path().string();
    const ImageFiles images{folder, [&](const std::string& path, Image& image, std::string& why) {
                                inputs.Add(path);
                                return ReadImageFile(path, image, why);
                            }};
    std::vector<uint8_t> vys;
    const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
    return CompileScriptText(view, InputName(textPath), images, vys, error) &&
           WriteUnlessInput(outPath, vys, inputs, inPlace, error);
}

bool DumpScriptFile(const std::string& vysPath, const std::string& outPath, std::string& error,
                    bool inPlace) {
    std::vector<uint8_t> vys;
    InputFiles inputs;
    if (!ReadScriptInput(vysPath, vys, inputs, error)) return false;
    std::string text;
    if (!DumpScriptText(vys, text, error)) return error = InputName(vysPath) + ": " + error, false;
    const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return WriteUnlessInput(outPath, bytes, inputs, inPlace, error);
}

}  // namespace vyx::tool
