/* VYX image-effects engine: the library's C interface.
 *
 * All functions work on one process-wide engine and must be called from one
 * thread at a time. Booleans are one byte: 1 true, 0 false. */
#ifndef VYX_H
#define VYX_H

#include <stdint.h>

#if defined(VYX_BUILDING_LIBRARY)
#define VYX_API __attribute__((visibility("default")))
#else
#define VYX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t vyx_bool;

/* 0x00322E35: the characters "2", ".", "5" in the three low bytes. */
VYX_API int32_t VYX_GetVersion(void);
/* Builds the lookup tables; a load or run before it builds them on first
 * need, so calling it is harmless but never required for a right image. */
VYX_API vyx_bool VYX_Initialize(void);

VYX_API vyx_bool VYX_ReadScriptHeaderFromFile(const char* fileName, void* header100);
VYX_API vyx_bool VYX_ReadScriptHeaderFromMemory(const void* script, void* header100);
/* A load replaces the effect list. Buffers already allocated stay when the
 * new script's width, height and buffer count equal theirs, so the next
 * VYX_ExecuteScript draws it; otherwise they are released and the caller
 * allocates again (VYX_InitBuffers). */
VYX_API vyx_bool VYX_LoadScriptFromFile(const char* fileName);
VYX_API vyx_bool VYX_LoadScriptFromMemory(const void* script);

VYX_API vyx_bool VYX_AddEffect(int32_t effectId, int32_t tileable);
VYX_API int32_t VYX_GetEffectValue(int32_t recordIndex, int32_t wordIndex);
VYX_API void VYX_SetEffectValue(int32_t recordIndex, int32_t wordIndex, int32_t value);

VYX_API vyx_bool VYX_InitBuffers(void);
VYX_API vyx_bool VYX_InitBuffers_WH(int32_t width, int32_t height);
VYX_API void VYX_ExecuteScript(void* pixels);
VYX_API vyx_bool VYX_ExecuteScriptOnImage(void* pixels, int32_t width, int32_t height);
VYX_API void VYX_Finish(void);

VYX_API vyx_bool VYX_LoadJPGImage(const char* fileName, void* pixels);
VYX_API vyx_bool VYX_SaveBMPImage(const char* fileName, const void* pixels, int32_t width, int32_t height);
VYX_API vyx_bool VYX_SaveJPGImage(const char* fileName, const void* pixels, int32_t width, int32_t height);
VYX_API vyx_bool VYX_GetJPGImageDimensions(const char* fileName, int32_t* width, int32_t* height);

/* Messages of the JPEG library (corrupt or truncated data, a file that is
 * not a JPEG, ...): its formatted text, with the caption "JPEG Error". A
 * decode or encode reports its first warning and every error. Without a hook
 * (or after installing a null one) the text goes to standard error. The hook
 * runs on the thread that called the JPEG function, before it returns; the
 * context pointer is passed back unchanged. */
typedef void (*VYX_MessageHook)(const char* caption, const char* text, void* context);
VYX_API void VYX_SetMessageHook(VYX_MessageHook hook, void* context);

/* Reading a script held in memory: copy from the remembered script image at
 * the read cursor, and move the cursor forward. */
VYX_API void ReadMemory(void* destination, uint32_t length);
VYX_API void SetMemoryPointer(uint32_t offset);

#ifdef __cplusplus
}
#endif

#endif
