/*
 * Fills the LookupTables byte tables that stand in for per-pixel arithmetic. BuildLookupTables
 * runs each filler in turn and then sets built, so EnsureLookupTables builds at most once until
 * the flag is cleared.
 */
#include "tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyx {
namespace {

void BuildGreyWeights(LookupTables& t) {
    for (int i = 0; i < 256; ++i) {
        // Casts truncate: i = 255 gives 31, 161 and 62.
        t.greyBlue[i] = static_cast<uint8_t>(i * 0.122);
        t.greyGreen[i] = static_cast<uint8_t>(i * 0.632);
        t.greyRed[i] = static_cast<uint8_t>(i * 0.246);
    }
}

void BuildGlow(LookupTables& t) {
    for (int r = 0; r < 256; ++r) {
        double dy = 128 - r;
        for (int c = 0; c < 256; ++c) {
            double dx = c - 128;
            // Distance from the centre (128, 128), doubled; at the centre d = 0, so v = 1 and the
            // entry is 255.
            double d = 2 * std::sqrt(dy * dy + dx * dx);
            double v = 0.075 * std::exp(-0.002 * (d * d)) + 0.925 * std::exp(-0.02 * d);
            t.glow[r][c] = static_cast<uint8_t>(255 * std::min(1.0, v));
        }
    }
}

void BuildOverlay(LookupTables& t) {
    // Single precision on purpose: the exact 1/127 gives different entries.
    const float k = 1.0f / 127.0f;
    for (int a = 0; a < 256; ++a) {
        double fa = a;
        for (int b = 0; b < 256; ++b) {
            double fb = b;
            // For b up to 128 this is a * b / 128; above it, a line from b at a = 128 up to 255 at
            // a = 255.
            double v = b <= 128 ? fa * (fb * 0.0078125) : ((255 - fb) * k) * (fa - 128) + fb;
            t.overlay[b][a] = static_cast<uint8_t>(v);
        }
    }
}

void BuildFade(LookupTables& t) {
    std::memset(t.fadeRows, 0, sizeof t.fadeRows);
    for (int f = 0; f < 256; ++f) {
        // Integer division truncates toward zero: f = 128, d = 100 gives 50.
        for (int d = -255; d <= 255; ++d) t.fadeRows[f][d + 255] = static_cast<int8_t>(f * d / 255);
    }
}

void BuildScale(LookupTables& t) {
    for (int h = 0; h < 524; ++h) {
        // h runs to 523, so products pass 255 and are clamped: h = 523, j = 255 gives 520, stored
        // as 255.
        for (int j = 0; j < 256; ++j) t.scale[h][j] = static_cast<uint8_t>(std::min(255, h * j / 256));
    }
}

}  // namespace

void BuildLookupTables(LookupTables& t) {
    BuildGreyWeights(t);
    BuildGlow(t);
    BuildOverlay(t);
    BuildFade(t);
    BuildScale(t);
    t.built = true;
}

void EnsureLookupTables(LookupTables& t) {
    if (!t.built) BuildLookupTables(t);
}

}  // namespace vyx
