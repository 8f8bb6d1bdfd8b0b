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
VYX_API vyx_bool VYX_Initialize(void);

VYX_API vyx_bool VYX_ReadScriptHeaderFromFile(const char* fileName, void* header100);
VYX_API vyx_bool VYX_ReadScriptHeaderFromMemory(const void* script, void* header100);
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

/* The work limit. A script run may do a bounded amount of drawing work (about
 * one unit per pixel update: a stamped or walked brush pixel, a pixel of a
 * repeated pass), so that hostile counts and sizes end in bounded time. Once
 * a run has spent its budget, the effects stop drawing and the image is
 * incomplete; VYX_GetWorkReport says so.
 *
 * VYX_SetWorkLimit sets the budget of every later run: a positive value is
 * that many units, a negative value means no limit, and 0 restores the
 * default, 2048 units per image pixel and never fewer than 2^32. Without a
 * call, the environment variable VYX_WORK_LIMIT (a count, or "none"), read
 * once when the engine is first used, sets it instead.
 *
 * VYX_GetWorkReport tells about the last VYX_ExecuteScript or
 * VYX_ExecuteScriptOnImage: true when the limit cut it short. Then
 * *cutRecord is the index of the first record that stopped and *cutEffectId
 * its effect id; otherwise they are -1 and 0. Either pointer may be null. */
VYX_API void VYX_SetWorkLimit(int64_t units);
VYX_API vyx_bool VYX_GetWorkReport(int32_t* cutRecord, int32_t* cutEffectId);

/* Reading a script held in memory: copy from the remembered script image at
 * the read cursor, and move the cursor forward. */
VYX_API void ReadMemory(void* destination, uint32_t length);
VYX_API void SetMemoryPointer(uint32_t offset);

#ifdef __cplusplus
}
#endif

#endif
