// The script text compiler on arbitrary text: no crash, and a text it accepts
// compiles to a script the loader accepts, whose dump compiles back to the
// same bytes.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vyx.h"
#include "fuzz/fuzz_support.h"
#include "image_input.h"
#include "script_text.h"

namespace {

vyx::tool::ImageFiles images;

// A folder with small images named in the dictionary (a.bmp, a.jpg), so the
// compiler's image paths are reached too.
void MakeImageDir() {
    char pattern[] = "/tmp/vyx-text-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    images = {pattern, vyx::tool::ReadImageFile};
    const std::vector<uint8_t> picture = vyxfuzz::TestPicture(4, 4, 3);
    VYX_SaveBMPImage((images.baseDir + "/a.bmp").c_str(), picture.data(), 4, 4);
    VYX_SaveJPGImage((images.baseDir + "/a.jpg").c_str(), picture.data(), 4, 4);
}

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VYX_Initialize();
    MakeImageDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> vys;
    std::string error;
    if (!vyx::tool::CompileScriptText(text, "fuzz.txt", images, vys, error)) {
        Require(!error.empty());
        return 0;
    }
    static vyx_engine* const engine = vyx_engine_new();
    Require(vyx_engine_load(engine, vys.data(), vys.size()) == VYX_STATUS_OK);

    std::string dumped;
    Require(vyx::tool::DumpScriptText(vys, dumped, error));
    std::vector<uint8_t> again;
    Require(vyx::tool::CompileScriptText(dumped, "dump.txt", images, again, error));
    Require(again == vys);
    return 0;
}
