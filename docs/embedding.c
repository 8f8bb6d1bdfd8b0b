/* Embedding VYX: render a script at its own size, then run it over a photo.
 *
 *   cc embedding.c $(pkg-config --cflags --libs vyx) -o embedding
 *   ./embedding demos/data/cords.vys demos/data/flower.jpg
 *
 * writes script.bmp (the script's own picture) and photo.jpg (the script
 * over the photo) in the current folder. The tests build and run it. */
#include <stdio.h>
#include <stdlib.h>
#include <vyx.h>

/* The script's own picture: its size comes from the header. */
static int RenderScript(const char* script) {
    vyx_script_header header;
    if (!VYX_ReadScriptHeaderFromFile(script, &header)) return fprintf(stderr, "%s: not a script\n", script), 0;
    if (!VYX_LoadScriptFromFile(script) || !VYX_InitBuffers()) return fprintf(stderr, "%s: cannot load\n", script), 0;
    uint32_t* pixels = malloc((size_t)header.width * (size_t)header.height * sizeof *pixels);
    int ok = pixels != NULL;
    if (ok) {
        VYX_ExecuteScript(pixels);
        /* Pixels are 0x00RRGGBB words, rows top first: the top-left pixel's red is */
        printf("%s: %d x %d, %d steps, top-left red %u\n", script, header.width, header.height, header.record_count,
               (unsigned)(pixels[0] >> 16 & 0xFF));
        ok = VYX_SaveBMPImage("script.bmp", pixels, header.width, header.height);
    }
    free(pixels);
    VYX_Finish();
    return ok;
}

/* The same script over a photo, at the photo's size: the engine makes and
 * frees its own buffers for each image. */
static int RunOverPhoto(const char* script, const char* photo) {
    int32_t width, height;
    if (!VYX_GetJPGImageDimensions(photo, &width, &height)) return fprintf(stderr, "%s: not a JPEG\n", photo), 0;
    uint32_t* pixels = malloc((size_t)width * (size_t)height * sizeof *pixels);
    int ok = pixels && VYX_LoadJPGImage(photo, pixels) && VYX_LoadScriptFromFile(script) &&
             VYX_ExecuteScriptOnImage(pixels, width, height) && VYX_SaveJPGImage("photo.jpg", pixels, width, height);
    free(pixels);
    VYX_Finish();
    if (!ok) fprintf(stderr, "%s over %s failed\n", script, photo);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 3) return fprintf(stderr, "usage: %s SCRIPT.vys PHOTO.jpg\n", argv[0]), 2;
    if (VYX_GetVersion() != VYX_VERSION) return fprintf(stderr, "this program needs VYX interface 2.5\n"), 1;
    VYX_Initialize();
    if (!RenderScript(argv[1]) || !RunOverPhoto(argv[1], argv[2])) return 1;
    printf("wrote script.bmp and photo.jpg\n");
    return 0;
}
