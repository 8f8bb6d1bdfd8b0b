// The shared library as a caller sees it: plain C names through dlopen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/vyx.h"

namespace {

// Opens the built library with RTLD_LOCAL, so its symbols are reached only through dlsym. It
// checks that every name resolves, then runs one small render through the C entry points.
TEST(SharedLibrary, ExportsPlainNamesAndRenders) {
    void* lib = dlopen(VYX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // Each name has to resolve exactly as written: an export under a C++ mangled name gives a null
    // dlsym result, and the failure message names the missing symbol.
    for (const char* name :
         {"VYX_GetVersion", "VYX_Initialize", "VYX_ReadScriptHeaderFromFile", "VYX_ReadScriptHeaderFromMemory",
          "VYX_LoadScriptFromFile", "VYX_LoadScriptFromMemory", "VYX_AddEffect", "VYX_InitBuffers",
          "VYX_InitBuffers_WH", "VYX_GetEffectValue", "VYX_SetEffectValue", "VYX_ExecuteScript",
          "VYX_ExecuteScriptOnImage", "VYX_Finish", "VYX_LoadJPGImage", "VYX_SaveBMPImage", "VYX_SaveJPGImage",
          "VYX_GetJPGImageDimensions", "ReadMemory", "SetMemoryPointer", "VYX_SetWorkLimit", "VYX_GetWorkReport"}) {
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    }
    // These casts give each symbol the C signature the test calls it with.
    auto version = reinterpret_cast<int32_t (*)()>(dlsym(lib, "VYX_GetVersion"));
    auto initialize = reinterpret_cast<uint8_t (*)()>(dlsym(lib, "VYX_Initialize"));
    auto addEffect = reinterpret_cast<uint8_t (*)(int32_t, int32_t)>(dlsym(lib, "VYX_AddEffect"));
    auto initBuffers = reinterpret_cast<uint8_t (*)(int32_t, int32_t)>(dlsym(lib, "VYX_InitBuffers_WH"));
    auto execute = reinterpret_cast<void (*)(void*)>(dlsym(lib, "VYX_ExecuteScript"));
    auto finish = reinterpret_cast<void (*)()>(dlsym(lib, "VYX_Finish"));
    EXPECT_EQ(version(), VYX_VERSION);
    EXPECT_EQ(initialize(), 1);
    EXPECT_EQ(addEffect(8, 0), 1);
    // A 16 x 16 canvas is 256 pixels, which matches the vector below, so the render writes inside
    // it. The last pixel starts all ones and must read 0 afterwards.
    EXPECT_EQ(initBuffers(16, 16), 1);
    std::vector<uint32_t> pixels(256, 0xFFFFFFFF);
    execute(pixels.data());
    EXPECT_EQ(pixels[255], 0u);
    // VYX_Finish runs before dlclose, because the function pointers are no longer valid once the
    // library may be unmapped.
    finish();
    dlclose(lib);
}

}  // namespace
