/* A client of an installed VYX: checks the version, builds and runs a tiny
 * effect list and writes the result, as any program would. */
#include <stdio.h>
#include <stdlib.h>
#include <vyx.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (VYX_GetVersion() != VYX_VERSION) return fprintf(stderr, "wrong version\n"), 1;
    VYX_Initialize();
    if (!VYX_AddEffect(29, 0) || !VYX_InitBuffers_WH(8, 4)) return fprintf(stderr, "cannot set up\n"), 1;
    uint32_t pixels[8 * 4];
    VYX_ExecuteScript(pixels);
    const vyx_bool saved = VYX_SaveBMPImage(argv[1], pixels, 8, 4);
    VYX_Finish();
    if (!saved) return fprintf(stderr, "cannot save %s\n", argv[1]), 1;
    printf("ok\n");
    return 0;
}
