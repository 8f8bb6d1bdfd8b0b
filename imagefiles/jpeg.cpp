#include "../engine/vyx.h"

// Placeholder until JPEG files land.
extern "C" {
vyx_bool VYX_LoadJPGImage(const char*, void*) { return 0; }
vyx_bool VYX_SaveJPGImage(const char*, const void*, int32_t, int32_t) { return 0; }
vyx_bool VYX_GetJPGImageDimensions(const char*, int32_t*, int32_t*) { return 0; }
}
