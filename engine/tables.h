// Byte tables that replace per-pixel arithmetic; built once per initialisation.
#pragma once
#include <cstdint>

namespace vyx {

struct LookupTables {
    uint8_t greyBlue[256];
    uint8_t greyGreen[256];
    uint8_t greyRed[256];
    uint8_t glow[256][256];      // [row][column], centre at (128, 128)
    uint8_t overlay[256][256];   // [b][a]
    int8_t fadeRows[256][512];   // fade(f, d) = fadeRows[f][d + 255], d in -255 .. 255
    uint8_t scale[524][256];     // [h][j] = min(255, h * j / 256)

    bool built = false;

    int8_t fade(int f, int d) const { return fadeRows[f][d + 255]; }
};

void BuildLookupTables(LookupTables& t);
// Builds the tables unless they are already built.
void EnsureLookupTables(LookupTables& t);

}  // namespace vyx
