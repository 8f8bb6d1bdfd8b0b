// A script file run over a photo: "bricks2.vys" over "flower.jpg", saved as
// output.bmp at the photo's size.
#include <cstdlib>

#include "engine/vyx.h"

namespace {

constexpr char kScript[] = "bricks2.vys";
constexpr char kPhoto[] = "flower.jpg";

void RenderOverPhoto() {
    vyx_script_header header{};
    VYX_ReadScriptHeaderFromFile(kScript, &header);
    if (VYX_LoadScriptFromFile(kScript) != 1) return;
    int32_t width = 0;
    int32_t height = 0;
    // Without a readable photo there is no size to allocate or save.
    void* pixels = nullptr;
    if (VYX_GetJPGImageDimensions(kPhoto, &width, &height) == 1 &&
        (pixels = std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4))) {
        VYX_LoadJPGImage(kPhoto, pixels);
        VYX_ExecuteScriptOnImage(pixels, width, height);
        VYX_SaveBMPImage("output.bmp", pixels, width, height);
    }
    VYX_Finish();
    std::free(pixels);
}

}  // namespace

int main() {
    if (VYX_GetVersion() == VYX_VERSION) {
        VYX_Initialize();
        RenderOverPhoto();
    }
    return 0;
}
