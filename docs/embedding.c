/* Embedding VYX: two engines at work on two threads at once, one rendering
 * a script at its own size, the other running the same script over a photo.
 *
 *   export PKG_CONFIG_PATH=/opt/vyx/lib/pkgconfig
 *   cc embedding.c $(pkg-config --cflags --libs vyx) -Wl,-rpath,$(pkg-config --variable=libdir vyx) -pthread -o embedding
 *   ./embedding demos/data/cords.vys demos/data/flower.jpg
 *
 * with the library installed under /opt/vyx as the README shows (the run
 * path lets ./embedding find it without LD_LIBRARY_PATH), writes script.bmp
 * (the script's own picture) and photo.jpg (the script over the photo) in
 * the current folder. The tests build and run it. */
#define _POSIX_C_SOURCE 200809L
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <vyx.h>

/* One thread's job: its own engine, what it reads and writes, and how it ended. */
typedef struct job {
    vyx_engine* engine;
    const char* script;
    const char* photo; /* NULL: render the script at its own size */
    const char* output;
    int status;
} job;

/* A failed call gives a status; the engine's last error says why, naming
 * what to mend. */
static int Report(const job* j, int status) {
    if (status != VYX_STATUS_OK) {
        const char* why = j->engine ? vyx_engine_last_error(j->engine) : "";
        fprintf(stderr, "%s not written: %s%s%s\n", j->output, vyx_status_text(status), *why ? ": " : "", why);
    }
    return status;
}

/* The script's own picture: its size comes from the loaded script. */
static int RenderScript(const job* j) {
    int32_t width, height, steps;
    int status = vyx_engine_script_size(j->engine, &width, &height);
    if (status != VYX_STATUS_OK) return status;
    uint32_t* pixels = malloc((size_t)width * (size_t)height * sizeof *pixels);
    if (!pixels) return VYX_STATUS_OUT_OF_MEMORY;
    status = vyx_engine_render(j->engine, pixels, width, height);
    if (status == VYX_STATUS_OK && vyx_engine_record_count(j->engine, &steps) == VYX_STATUS_OK) {
        /* Pixels are 0x00RRGGBB words, rows top first: the top-left pixel's red is */
        printf("%s: %d x %d, %d steps, top-left red %u\n", j->script, width, height, steps,
               (unsigned)(pixels[0] >> 16 & 0xFF));
        status = vyx_engine_save_bmp(j->engine, j->output, pixels, width, height);
    }
    free(pixels);
    return status;
}

/* The same script over a photo, at the photo's size. */
static int RunOverPhoto(const job* j) {
    int32_t width, height;
    int status = vyx_engine_jpeg_size_file(j->engine, j->photo, &width, &height);
    if (status != VYX_STATUS_OK) return status;
    uint32_t* pixels = malloc((size_t)width * (size_t)height * sizeof *pixels);
    if (!pixels) return VYX_STATUS_OUT_OF_MEMORY;
    status = vyx_engine_load_jpeg_file(j->engine, j->photo, pixels, width, height);
    if (status == VYX_STATUS_OK) status = vyx_engine_apply(j->engine, pixels, width, height);
    if (status == VYX_STATUS_OK) status = vyx_engine_save_jpeg(j->engine, j->output, pixels, width, height);
    free(pixels);
    return status;
}

/* Each thread makes, uses and frees an engine of its own: engines share
 * nothing, so they need no lock. */
static void* RunJob(void* argument) {
    job* j = argument;
    j->engine = vyx_engine_new();
    int status = j->engine ? vyx_engine_load_file(j->engine, j->script) : VYX_STATUS_OUT_OF_MEMORY;
    if (status == VYX_STATUS_OK) status = j->photo ? RunOverPhoto(j) : RenderScript(j);
    j->status = Report(j, status);
    vyx_engine_free(j->engine);
    return NULL;
}

int main(int argc, char** argv) {
    if (argc != 3) return fprintf(stderr, "usage: %s SCRIPT.vys PHOTO.jpg\n", argv[0]), 2;
    if (VYX_GetVersion() != VYX_VERSION) return fprintf(stderr, "this program needs VYX interface 2.5\n"), 1;
    job jobs[2] = {{NULL, argv[1], NULL, "script.bmp", 0}, {NULL, argv[1], argv[2], "photo.jpg", 0}};
    pthread_t threads[2];
    int started[2];
    for (int i = 0; i < 2; ++i) started[i] = pthread_create(&threads[i], NULL, RunJob, &jobs[i]) == 0;
    for (int i = 0; i < 2; ++i) {
        if (started[i]) {
            pthread_join(threads[i], NULL);
        } else {
            RunJob(&jobs[i]); /* no thread to be had: the job runs here instead */
        }
    }
    if (jobs[0].status != VYX_STATUS_OK || jobs[1].status != VYX_STATUS_OK) return 1;
    printf("wrote script.bmp and photo.jpg\n");
    return 0;
}
