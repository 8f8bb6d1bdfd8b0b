// A script file rendered at its own size: "cords.vys" into output.bmp.
#include <cstdlib>

#include "engine/vyx.h"

namespace {

constexpr char kScript[] = "cords.vys";

void RenderScriptFile() {
    vyx_script_header header{};
    VYX_ReadScriptHeaderFromFile(kScript, &header);
    const int32_t width = header.width;
    const int32_t height = header.height;
    if (VYX_LoadScriptFromFile(kScript) != 1) return;
    VYX_InitBuffers();
    // The loader accepts only sizes the engine can hold, so this product fits.
    void* pixels = std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4);
    if (pixels) {
        VYX_ExecuteScript(pixels);
        VYX_SaveBMPImage("output.bmp", pixels, width, height);
    }
    VYX_Finish();
    std::free(pixels);
}

}  // namespace

int main() {
    if (VYX_GetVersion() == VYX_VERSION) {
        VYX_Initialize();
        RenderScriptFile();
    }
    return 0;
}
