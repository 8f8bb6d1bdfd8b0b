// Animation: renders "volumetric.vys" 25 times, growing word 7 of its second
// record by 10 between frames, into output_01.bmp ... output_25.bmp.
#include <cstdio>
#include <cstdlib>

#include "engine/vyx.h"

namespace {

constexpr char kScript[] = "volumetric.vys";

void RenderFrames() {
    vyx_script_header header{};
    VYX_ReadScriptHeaderFromFile(kScript, &header);
    const int32_t width = header.width;
    const int32_t height = header.height;
    if (VYX_LoadScriptFromFile(kScript) != 1) return;
    VYX_InitBuffers();
    // The loader accepts only sizes the engine can hold, so this product fits.
    void* pixels = std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4);
    if (pixels) {
        for (int counter = 0; counter < 250; counter += 10) {
            char name[32];
            std::snprintf(name, sizeof name, "output_%02d.bmp", counter / 10 + 1);
            VYX_ExecuteScript(pixels);
            VYX_SaveBMPImage(name, pixels, width, height);
            std::printf("*");
            std::fflush(stdout);
            VYX_SetEffectValue(1, 7, VYX_GetEffectValue(1, 7) + 10);
        }
    }
    VYX_Finish();
    std::free(pixels);
}

}  // namespace

int main() {
    if (VYX_GetVersion() == VYX_VERSION) {
        VYX_Initialize();
        RenderFrames();
    }
    std::printf("\n");
    return 0;
}
