// A script built in code: brush strokes and brush circles over "flower.jpg",
// saved as output.bmp at the photo's size.
#include <cstdlib>

#include "engine/vyx.h"

namespace {

constexpr char kPhoto[] = "flower.jpg";

void RenderBuiltScript() {
    int32_t width = 0;
    int32_t height = 0;
    // Without a readable photo there is no size to allocate or save.
    if (VYX_GetJPGImageDimensions(kPhoto, &width, &height) != 1) return;
    void* pixels = std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4);
    if (!pixels) return;
    VYX_LoadJPGImage(kPhoto, pixels);

    // Word 4 is the shape count. Both calls address record 0, so it ends
    // with 500 strokes and the circles keep their default count.
    VYX_AddEffect(1, 1);
    VYX_SetEffectValue(0, 4, 300);
    VYX_AddEffect(2, 1);
    VYX_SetEffectValue(0, 4, 500);

    VYX_ExecuteScriptOnImage(pixels, width, height);
    VYX_SaveBMPImage("output.bmp", pixels, width, height);
    VYX_Finish();
    std::free(pixels);
}

}  // namespace

int main() {
    if (VYX_GetVersion() == VYX_VERSION) {
        VYX_Initialize();
        RenderBuiltScript();
    }
    return 0;
}
