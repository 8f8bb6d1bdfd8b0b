/* VYX image-effects engine: the library's C interface.
 *
 * A script (a .vys file, or the same bytes in memory) is a list of effect
 * steps; the engine runs them into a 32-bit image. docs/embedding.c is a
 * complete small program; link with `pkg-config --cflags --libs vyx`.
 *
 * CALL ORDER
 *   1. VYX_GetVersion: go on only if it returns VYX_VERSION.
 *   2. VYX_Initialize (once; again after VYX_Finish is allowed).
 *   3. Either load a script: VYX_ReadScriptHeaderFromFile/FromMemory to learn
 *      its size (vyx_script_header below), then VYX_LoadScriptFromFile/
 *      FromMemory; or build one with VYX_AddEffect calls.
 *   4. Either VYX_InitBuffers (the script's size) or VYX_InitBuffers_WH (a
 *      size of your choice), then VYX_ExecuteScript once or many times,
 *      changing words with VYX_SetEffectValue between runs (animations);
 *      or VYX_ExecuteScriptOnImage on your own image, once per image (it
 *      makes and frees its own buffers, so step 4's buffers are not needed).
 *   5. Save the pixels (VYX_SaveBMPImage, VYX_SaveJPGImage) or use them.
 *   6. VYX_Finish: frees the script and the buffers. Start again at 2 or 3.
 *
 * PIXELS
 *   An image is width x height 32-bit words 0x00RRGGBB in the machine's
 *   (little-endian) order, so the bytes of a pixel are B, G, R, and a fourth
 *   byte most effects leave alone. Rows run top first with no padding:
 *   pixel (x, y) is word y * width + x. Every pixel pointer the calls take
 *   points at width * height such words.
 *
 * OWNERSHIP
 *   The engine owns the script's records and its buffers, and frees them in
 *   VYX_Finish. The caller owns every pixel array and file name it passes:
 *   the engine copies in and out during the call and keeps no pointer, with
 *   one exception: a script passed to VYX_ReadScriptHeaderFromMemory or
 *   VYX_LoadScriptFromMemory stays referenced (ReadMemory reads it), so keep
 *   it alive until the next load or VYX_Finish.
 *
 * ENGINES AS VALUES
 *   The VYX_ functions above work on one engine per process. The vyx_engine_
 *   functions (second half of this file) work on engines the caller makes,
 *   as many as it likes: each holds its own script, buffers, limits, message
 *   hook and worker threads, and different engines may run at the same time
 *   on different threads, each giving exactly the bytes it gives alone. They
 *   return 0 (VYX_STATUS_OK) on success and a status code otherwise, and
 *   vyx_engine_last_error says why in a sentence.
 *
 * THREADS
 *   The process-wide engine is one engine: call the VYX_ functions from one
 *   thread at a time (any thread, never two at once); no call is
 *   re-entrant. Each vyx_engine likewise takes one call at a time. Inside a
 *   call the engine may split the work over its own worker threads (one per
 *   core the process may use, or VYX_THREADS=N in the environment;
 *   VYX_THREADS=1 keeps everything on the calling thread); the images are
 *   the same whatever their number, and every call returns only when done.
 *   A forked child process gets an engine of its own.
 *
 * FAILURES
 *   The VYX_ calls that can fail return a vyx_bool: 1 done, 0 failed; only
 *   the JPEG library says why, through VYX_SetMessageHook (the vyx_engine_
 *   calls give a status and a text for every failure). They fail on a
 *   missing or unreadable file, bytes that are not a well-formed script or
 *   JPEG, an unknown effect id, a size the engine cannot hold (width or
 *   height below 1, height above 32768), an empty image to save, and
 *   running out of memory. A failed VYX_ExecuteScriptOnImage leaves the
 *   caller's pixels alone; a failed VYX_LoadJPGImage may have filled part.
 *   VYX_ExecuteScript, VYX_SetEffectValue and VYX_Finish return nothing:
 *   VYX_ExecuteScript without buffers, and VYX_SetEffectValue with a record
 *   or word index that does not exist, do nothing, and VYX_GetEffectValue
 *   then returns 0. VYX_Finish is safe in every state. */
#ifndef VYX_H
#define VYX_H

#include <stddef.h>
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

/* What VYX_GetVersion returns: the characters "2", ".", "5" in the three low
 * bytes (interface 2.5). */
enum { VYX_VERSION = 0x00322E35 };

/* The 100 bytes VYX_ReadScriptHeaderFrom* write: pass the address of one of
 * these as header100. Fields beyond a script's own header size read 0. */
typedef struct vyx_script_header {
    int32_t header_size;  /* 92, 96 or 100: the script's own header size */
    char magic[4];        /* "VYS2" */
    int32_t version;      /* 200, 301, ...: below 300 there are no per-record flags */
    int32_t record_count; /* number of effect steps */
    int32_t width;        /* the script's image size in pixels */
    int32_t height;
    int32_t default_flag; /* the tileable flag of every record in scripts below version 300 */
    char comment[64];     /* zero-terminated text; the engine ignores it */
    int32_t buffer_count; /* layer buffers the script uses (0 means 1) */
    int32_t random_mode;  /* 1: random generator A; anything else: generator B */
} vyx_script_header;

#if defined(__cplusplus)
static_assert(sizeof(vyx_script_header) == 100, "the header is 100 bytes");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(vyx_script_header) == 100, "the header is 100 bytes");
#endif

/* --- Start ---------------------------------------------------------------- */

VYX_API int32_t VYX_GetVersion(void);
/* Builds the engine's tables; always 1. A run before it builds them on
 * first need, so a forgotten call never gives a wrong image. */
VYX_API vyx_bool VYX_Initialize(void);

/* --- Scripts -------------------------------------------------------------- */

/* Copy a script's header into *header100 (a vyx_script_header) without
 * loading it; 0 if the file cannot be read or is not a script. */
VYX_API vyx_bool VYX_ReadScriptHeaderFromFile(const char* fileName, void* header100);
VYX_API vyx_bool VYX_ReadScriptHeaderFromMemory(const void* script, void* header100);
/* Load a whole script as the effect list, replacing any earlier one; 0 if it
 * cannot be read or is malformed (then nothing is loaded). Buffers already
 * made stay when the new script's width, height and buffer count equal
 * theirs, so the next VYX_ExecuteScript runs it; otherwise they are freed
 * and VYX_InitBuffers comes again before a run. */
VYX_API vyx_bool VYX_LoadScriptFromFile(const char* fileName);
VYX_API vyx_bool VYX_LoadScriptFromMemory(const void* script);

/* Append one step of effect id 1 .. 59 with its default words (`vyx effects`
 * lists them); tileable 1 wraps the effect around the image edges. */
VYX_API vyx_bool VYX_AddEffect(int32_t effectId, int32_t tileable);
/* Word wordIndex of step recordIndex (both from 0; word 3 is a step's first
 * parameter). Effects clamp their words when they run. */
VYX_API int32_t VYX_GetEffectValue(int32_t recordIndex, int32_t wordIndex);
VYX_API void VYX_SetEffectValue(int32_t recordIndex, int32_t wordIndex, int32_t value);

/* --- Running -------------------------------------------------------------- */

/* Make the buffers at the loaded script's size, or at width x height. */
VYX_API vyx_bool VYX_InitBuffers(void);
VYX_API vyx_bool VYX_InitBuffers_WH(int32_t width, int32_t height);
/* Run every step on a cleared canvas and copy the result to pixels (of the
 * buffers' size). */
VYX_API void VYX_ExecuteScript(void* pixels);
/* Run every step over the caller's image, in place, at its own size. */
VYX_API vyx_bool VYX_ExecuteScriptOnImage(void* pixels, int32_t width, int32_t height);
/* Free the effect list and the buffers. */
VYX_API void VYX_Finish(void);

/* --- Image files ---------------------------------------------------------- */

/* Ask for a JPEG's size first, then give VYX_LoadJPGImage width x height
 * pixels to fill. */
VYX_API vyx_bool VYX_GetJPGImageDimensions(const char* fileName, int32_t* width, int32_t* height);
VYX_API vyx_bool VYX_LoadJPGImage(const char* fileName, void* pixels);
/* 32-bit BMP, and JPEG at quality 100. */
VYX_API vyx_bool VYX_SaveBMPImage(const char* fileName, const void* pixels, int32_t width, int32_t height);
VYX_API vyx_bool VYX_SaveJPGImage(const char* fileName, const void* pixels, int32_t width, int32_t height);

/* --- Messages ------------------------------------------------------------- */

/* Messages of the JPEG library (corrupt or truncated data, a file that is
 * not a JPEG, ...): its formatted text, with the caption "JPEG Error". A
 * decode or encode reports its first warning and every error. Without a hook
 * (or after installing a null one) the text goes to standard error. The hook
 * runs on the thread that called the JPEG function, before it returns; the
 * context pointer is passed back unchanged. */
typedef void (*VYX_MessageHook)(const char* caption, const char* text, void* context);
VYX_API void VYX_SetMessageHook(VYX_MessageHook hook, void* context);

/* --- Script bytes in memory ------------------------------------------------ */

/* The work limit. A script run may do a bounded amount of work (about one
 * unit per pixel update: a stamped or walked brush pixel, a pixel of every
 * pass an effect makes, more for dearer samples; every record pays 256
 * units before it runs), so that hostile counts and sizes end in bounded
 * time. An effect pays for a pass before making it; once the budget cannot
 * pay, the effects stop and the image is incomplete; VYX_GetWorkReport says
 * so.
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


/* ========================================================================= */
/* Engines as values                                                         */
/* ========================================================================= */

/* Every vyx_engine_ call returning int gives one of these. */
typedef enum vyx_status {
    VYX_STATUS_OK = 0,
    VYX_STATUS_TRUNCATED = 1,      /* the script ends before what it announces */
    VYX_STATUS_BAD_HEADER = 2,     /* not a script, or a header that makes no sense */
    VYX_STATUS_UNKNOWN_EFFECT = 3, /* an effect id outside 1 .. 59 */
    VYX_STATUS_BAD_RECORD = 4,     /* a record's size or embedded image is wrong */
    VYX_STATUS_OVER_LIMIT = 5,     /* a size or count over one of the engine's limits */
    VYX_STATUS_OUT_OF_MEMORY = 6,
    VYX_STATUS_FILE_ERROR = 7,     /* a file could not be opened, read or written */
    VYX_STATUS_JPEG_ERROR = 8,     /* a damaged or unsupported JPEG */
    VYX_STATUS_WORK_LIMIT = 9,     /* the work limit cut the run short: the image is incomplete */
    VYX_STATUS_CALL_ORDER = 10,    /* e.g. running before a script is loaded */
    VYX_STATUS_BAD_ARGUMENT = 11   /* a null pointer, a size below 1, an index that does not exist */
} vyx_status;

/* A fixed English text for a status ("the script is truncated"), and one for
 * a code it does not know; never null. */
VYX_API const char* vyx_status_text(int status);

typedef struct vyx_engine vyx_engine;

/* A new engine with no script and the default limits; NULL only when out of
 * memory. vyx_engine_free(NULL) does nothing. */
VYX_API vyx_engine* vyx_engine_new(void);
VYX_API void vyx_engine_free(vyx_engine* engine);

/* The detailed text of the engine's last failure, naming what to mend
 * ("record 3: effect id 77 does not exist"); "" after a call that succeeded.
 * Valid until the engine's next call. */
VYX_API const char* vyx_engine_last_error(const vyx_engine* engine);

/* What an engine takes on. A refusal names the limit it breaks. */
typedef struct vyx_limits {
    int32_t max_width;        /* pixels; default 2147483647 */
    int32_t max_height;       /* pixels; default and most 32768 */
    int64_t max_pixels;       /* width x height; default 2^29 */
    int32_t max_records;      /* default and most 16384 */
    int32_t max_layers;       /* layer buffers; default and most 256 */
    int64_t max_image_bytes;  /* images embedded in one script, together; default 2 GiB */
    int64_t max_memory_bytes; /* a script and the buffers of its run; default 2 GiB */
    int64_t work_units;       /* as vyx_engine_set_work_limit: 0 default, negative none */
} vyx_limits;

VYX_API int vyx_engine_get_limits(const vyx_engine* engine, vyx_limits* limits);
/* VYX_STATUS_BAD_ARGUMENT (nothing changed) when a field is below 1 (below 0
 * for max_image_bytes) or above its most. */
VYX_API int vyx_engine_set_limits(vyx_engine* engine, const vyx_limits* limits);

/* --- Scripts --- */

/* The header of the script in [bytes, bytes + size) or in a file. */
VYX_API int vyx_engine_read_header(vyx_engine* engine, const void* bytes, size_t size, vyx_script_header* header);
VYX_API int vyx_engine_read_header_file(vyx_engine* engine, const char* path, vyx_script_header* header);
/* Load a whole script, replacing the engine's; never reads outside
 * [bytes, bytes + size). On failure nothing is loaded. Buffers are kept as
 * by VYX_LoadScriptFromMemory. */
VYX_API int vyx_engine_load(vyx_engine* engine, const void* bytes, size_t size);
VYX_API int vyx_engine_load_file(vyx_engine* engine, const char* path);
/* The loaded script's own size; VYX_STATUS_CALL_ORDER when none is loaded. */
VYX_API int vyx_engine_script_size(const vyx_engine* engine, int32_t* width, int32_t* height);
VYX_API int vyx_engine_record_count(const vyx_engine* engine, int32_t* count);
/* Words in record `record` (its size word over 4). */
VYX_API int vyx_engine_record_words(const vyx_engine* engine, int32_t record, int32_t* words);
/* As VYX_AddEffect. */
VYX_API int vyx_engine_add_effect(vyx_engine* engine, int32_t effect_id, int32_t tileable);
VYX_API int vyx_engine_get_word(const vyx_engine* engine, int32_t record, int32_t word, int32_t* value);
/* Words first .. first + count - 1 of a record into words[0 .. count - 1]:
 * a whole record at once, the pixels of an embedded image included (they
 * follow an image record's parameter words). */
VYX_API int vyx_engine_get_words(const vyx_engine* engine, int32_t record, int32_t first, int32_t count,
                                 int32_t* words);
VYX_API int vyx_engine_set_word(vyx_engine* engine, int32_t record, int32_t word, int32_t value);
/* A record's tileable flag byte. */
VYX_API int vyx_engine_get_tileable(const vyx_engine* engine, int32_t record, int32_t* tileable);
VYX_API int vyx_engine_set_tileable(vyx_engine* engine, int32_t record, int32_t tileable);
/* As VYX_Finish: frees the script and the buffers; the limits, work limit
 * and hook stay. */
VYX_API int vyx_engine_clear(vyx_engine* engine);

/* --- Running --- */

/* The loaded script rendered at width x height into the caller's pixels:
 * the pixels VYX_InitBuffers_WH(width, height) and VYX_ExecuteScript give.
 * Returns VYX_STATUS_WORK_LIMIT, with the incomplete image written, when the
 * work limit cut the run short; on any other failure the pixels are left
 * alone. The engine's random generators carry on from one run to the next,
 * as the described calls' do: with generator A (random_mode 1), a record
 * with seed 0 draws on from where the last run stopped, so for the same
 * image every time, render each time on a new engine. */
VYX_API int vyx_engine_render(vyx_engine* engine, void* pixels, int32_t width, int32_t height);
/* The script run over the caller's image in place, as
 * VYX_ExecuteScriptOnImage; statuses as vyx_engine_render. */
VYX_API int vyx_engine_apply(vyx_engine* engine, void* pixels, int32_t width, int32_t height);
/* The described two-step path: make buffers (width and height 0: the
 * script's size), then run into pixels of their size, as often as wanted. */
VYX_API int vyx_engine_init_buffers(vyx_engine* engine, int32_t width, int32_t height);
VYX_API int vyx_engine_execute(vyx_engine* engine, void* pixels);
/* As vyx_engine_execute, with the image left in the engine's buffers, not
 * copied out: a caller that only encodes it needs no memory of its own for
 * it. vyx_engine_image gives it: width * height pixels of the buffers' size,
 * rows top to bottom, valid until the next call that runs the script or
 * makes or frees buffers; NULL when there are no buffers. */
VYX_API int vyx_engine_run(vyx_engine* engine);
VYX_API const void* vyx_engine_image(const vyx_engine* engine);
/* The apply path in steps: buffers of the image's size with a copy of the
 * image in them, so that the caller may free its own before the run; the
 * next vyx_engine_run or vyx_engine_execute then works on it exactly as
 * vyx_engine_apply does, and later runs start clear, as after
 * vyx_engine_init_buffers. Statuses as vyx_engine_init_buffers. */
VYX_API int vyx_engine_set_image(vyx_engine* engine, const void* pixels, int32_t width, int32_t height);
/* The buffers (and the image in them) freed; the script stays loaded. */
VYX_API int vyx_engine_free_buffers(vyx_engine* engine);

/* As VYX_SetWorkLimit. */
VYX_API int vyx_engine_set_work_limit(vyx_engine* engine, int64_t units);
/* VYX_STATUS_WORK_LIMIT when the last run was cut short (then *record and
 * *effect_id name the first record that stopped), else VYX_STATUS_OK (then
 * -1 and 0). Either pointer may be NULL. */
VYX_API int vyx_engine_work_report(const vyx_engine* engine, int32_t* record, int32_t* effect_id);
VYX_API int vyx_engine_set_message_hook(vyx_engine* engine, VYX_MessageHook hook, void* context);

/* --- Image files --- */

VYX_API int vyx_engine_jpeg_size_file(vyx_engine* engine, const char* path, int32_t* width, int32_t* height);
/* Fills width x height pixels, which must be the file's size. */
VYX_API int vyx_engine_load_jpeg_file(vyx_engine* engine, const char* path, void* pixels, int32_t width,
                                      int32_t height);
VYX_API int vyx_engine_save_bmp(vyx_engine* engine, const char* path, const void* pixels, int32_t width,
                                int32_t height);
VYX_API int vyx_engine_save_jpeg(vyx_engine* engine, const char* path, const void* pixels, int32_t width,
                                 int32_t height);

/* An image the library allocated; free it with vyx_image_free. */
typedef struct vyx_image {
    void* pixels; /* width x height pixels as above */
    int32_t width;
    int32_t height;
} vyx_image;
VYX_API void vyx_image_free(vyx_image* image);

/* The size a JPEG in [bytes, bytes + size) names. */
VYX_API int vyx_jpeg_size(const void* bytes, size_t size, int32_t* width, int32_t* height);
/* Stop at the first sign of damage (corrupt or missing data) instead of
 * keeping what could be decoded. */
enum { VYX_JPEG_STOP_AT_DAMAGE = 1 };
/* Decodes a JPEG held in memory into a new image. The pixel block grows
 * with the rows decoded, so a small damaged file claiming a huge size costs
 * only what it holds. The engine's hook gets the JPEG library's messages,
 * and its memory limit bounds the decoder. */
VYX_API int vyx_engine_decode_jpeg(vyx_engine* engine, const void* bytes, size_t size, uint32_t flags,
                                   vyx_image* image);

/* --- The script image read cursor, as ReadMemory / SetMemoryPointer ---
 * These read the bytes last passed to vyx_engine_read_header or
 * vyx_engine_load (keep them alive while you use these), never past their
 * size: VYX_STATUS_TRUNCATED, nothing copied or moved, instead. */
VYX_API int vyx_engine_read_memory(vyx_engine* engine, void* destination, uint32_t length);
VYX_API int vyx_engine_skip_memory(vyx_engine* engine, uint32_t offset);

#ifdef __cplusplus
}
#endif

#endif
