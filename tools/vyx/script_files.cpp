/*
 * Sorts file bytes into compiled scripts, script text and binary data, and runs the compile and
 * dump commands on files. Both commands read their input through ReadScriptInput, which records
 * the file in an InputFiles, then write through WriteUnlessInput, which refuses an output that
 * matches a recorded input unless inPlace is set, and makes any missing output folders. During
 * compilation each image file the compiler reads is recorded too, so the output can overwrite
 * neither the script nor its images. Output is written only after compiling or dumping has
 * succeeded.
 */
#include "script_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "engine/script_format.h"
#include "files.h"
#include "image_input.h"
#include "input_files.h"
#include "script_text.h"

namespace vyx::tool {
namespace {

bool StartsWith(std::span<const uint8_t> bytes, std::string_view start) {
    // Each char is compared as an unsigned byte, so "\xFF" matches a byte of 0xFF even where char
    // is signed; bytes shorter than `start` never match.
    return bytes.size() >= start.size() && std::equal(start.begin(), start.end(), bytes.begin(),
                                                      [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

// Control bytes other than white space never occur in text; echoing them
// in a message would garble the terminal.
bool IsBinaryByte(uint8_t b) {
    const bool space = b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r';
    // Tab, line feed, vertical tab, form feed and carriage return are allowed. Bytes of 0x80 and
    // above are not binary, so UTF-8 text passes, while 0x00 and an escape byte of 0x1B do not.
    return (b < 0x20 && !space) || b == 0x7F;
}

// What binary data is, as far as the tool reads such files.
std::string KindOfBinary(std::span<const uint8_t> bytes) {
    // A JPEG, a PNG or a BMP is named by its leading signature bytes; anything else is just
    // "binary data".
    if (StartsWith(bytes, "\xFF\xD8\xFF")) return "a JPEG image";
    if (StartsWith(bytes, "\x89PNG")) return "a PNG image";
    if (StartsWith(bytes, "BM")) return "a BMP image";
    return "binary data";
}

bool ReadScriptInput(const std::string& path, std::vector<uint8_t>& bytes, InputFiles& inputs, std::string& error) {
    FileIdentity identity;
    if (!ReadInputFile(path, ScriptLimit(), bytes, error, &identity)) {
        return error = InputName(path) + ": cannot read the file (" + error + ")", false;
    }
    // Standard input is not recorded, since it has no path that an output could name.
    if (!IsStandardStream(path)) inputs.Add(path, identity);
    return true;
}

// The missing folders of the output are made, and removed again if the
// write fails.
bool WriteCreatingFolders(const std::string& outPath, std::span<const uint8_t> bytes, std::string& error) {
    // Stream outputs have no folder, so they are written directly.
    if (IsStreamOutput(outPath)) return WriteOutputFile(outPath, bytes, error);
    const std::string folder = OutputFolder(outPath);
    // `made` lives until the function returns, so it covers both the folder preparation and the
    // write.
    const NewFolders made(folder);
    return PrepareFolder(folder, error) && WriteOutputFile(outPath, bytes, error);
}

bool WriteUnlessInput(const std::string& outPath, std::span<const uint8_t> bytes, const InputFiles& inputs,
                      bool inPlace, std::string& error) {
    if (!inPlace && !inputs.CheckNotAnInput(outPath, error)) return false;
    return WriteCreatingFolders(outPath, bytes, error);
}

}  // namespace

bool IsCompiledScript(std::span<const uint8_t> bytes) {
    int32_t magic = 0;
    // The size is checked first so that the four-byte read of the magic word, at word index
    // kHeaderMagic, stays inside `bytes`; memcpy also avoids an unaligned read.
    if (bytes.size() < kMinHeaderBytes) return false;
    std::memcpy(&magic, bytes.data() + kHeaderMagic * 4, sizeof magic);
    return magic == kScriptMagic;
}

bool LooksLikeText(std::span<const uint8_t> bytes) { return std::none_of(bytes.begin(), bytes.end(), IsBinaryByte); }

std::string WhyNotScriptText(std::span<const uint8_t> bytes) {
    // A compiled script is recognised first, so it gets a pointer to vyx dump instead of being
    // called binary data.
    if (IsCompiledScript(bytes)) return "a compiled script already; use vyx dump to see its text";
    if (LooksLikeText(bytes)) return "";
    return "not a text script (" + KindOfBinary(bytes) + ")";
}

std::string CompileHint(std::span<const uint8_t> bytes, const std::string& path) {
    // A hint is given only for text, since a compiled script or binary data cannot be compiled.
    if (IsCompiledScript(bytes) || !LooksLikeText(bytes)) return "";
    return "; to compile its text form: vyx compile " + path + " OUT.vys";
}

bool CompileScriptFile(const std::string& textPath, const std::string& outPath, std::string& error,
                       bool inPlace) {
    // An output that cannot take binary data is refused before anything is read.
    if (!CheckBinaryOutput(outPath, error)) return false;
    std::vector<uint8_t> text;
    InputFiles inputs;
    if (!ReadScriptInput(textPath, text, inputs, error)) return false;
    if (const std::string why = WhyNotScriptText(text); !why.empty()) {
        return error = InputName(textPath) + ": " + why, false;
    }
    // Images named in the script are looked up beside the text file, or in the current folder when
    // reading standard input.
    const std::string folder = IsStandardStream(textPath) ? "" : std::filesystem::path(textPath).parent_path().string();
    const ImageFiles images{folder, [&](const std::string& path, Image& image, std::string& why) {
                                // Each image path is recorded before it is read, so
                                // WriteUnlessInput also refuses to write over an image that the
                                // script used.
                                inputs.Add(path);
                                return ReadImageFile(path, image, why);
                            }};
    std::vector<uint8_t> vys;
    const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
    // The output is written only if compiling succeeded, so a failed compile leaves any existing
    // output untouched.
    return CompileScriptText(view, InputName(textPath), images, vys, error) &&
           WriteUnlessInput(outPath, vys, inputs, inPlace, error);
}

bool DumpScriptFile(const std::string& vysPath, const std::string& outPath, std::string& error,
                    bool inPlace) {
    std::vector<uint8_t> vys;
    InputFiles inputs;
    if (!ReadScriptInput(vysPath, vys, inputs, error)) return false;
    std::string text;
    if (!DumpScriptText(vys, text, error)) {
        // When a text script is passed by mistake, the load error is followed by the vyx compile
        // command that would turn it into a compiled script.
        return error = InputName(vysPath) + ": " + error + CompileHint(vys, vysPath), false;
    }
    const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return WriteUnlessInput(outPath, bytes, inputs, inPlace, error);
}

}  // namespace vyx::tool
