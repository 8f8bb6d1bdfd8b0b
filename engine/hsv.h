// Pixels to HSV work values and back, inline: the HSV scale converts every
// pixel twice, and a call each way costs about as much as the arithmetic.
#pragma once
#include <algorithm>
#include <cstdint>

namespace vyx {

// HSV work values: c0, c1, c2 are a pixel's blue, green and red bytes.
struct Hsv {
    int32_t c0 = 0, c1 = 0, c2 = 0;
    float v = 0, s = 0, h = 0;
};

// Real to integer toward zero, saturating where a hostile word pushes the
// value past 32 bits (a plain conversion would be undefined there).
inline int32_t SaturatedTruncToInt(double v) {
    if (!(v > -2147483649.0)) return INT32_MIN;
    if (!(v < 2147483648.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

inline void PixelToHsv(Hsv& hsv) {
    // 64 bits: the channels may be opacity-scaled values outside a byte.
    int64_t c0 = hsv.c0, c1 = hsv.c1, c2 = hsv.c2;
    int64_t v = std::max({c0, c1, c2});
    int64_t m = std::min({c0, c1, c2});
    hsv.v = static_cast<float>(v);
    hsv.s = v != 0 ? static_cast<float>(static_cast<double>(v - m) / static_cast<double>(v)) : 0.0f;
    if (hsv.s == 0) {
        hsv.h = -1;
        return;
    }
    double delta = static_cast<double>(v - m);
    double h;
    if (c0 == v) {
        h = (c1 - c2) / delta;
    } else if (c1 == v) {
        h = (c2 - c0) / delta + 2;
    } else {
        h = (c0 - c1) / delta + 4;
    }
    hsv.h = static_cast<float>(60 * h);
    while (hsv.h < 0) hsv.h = static_cast<float>(hsv.h + 360.0);
    while (hsv.h >= 360) hsv.h = static_cast<float>(hsv.h - 360.0);
}

inline void HsvToPixel(Hsv& hsv) {
    if (hsv.s > 1) hsv.s = 1;
    if (hsv.s == 0) {
        hsv.c0 = hsv.c1 = hsv.c2 = SaturatedTruncToInt(hsv.v);
    } else {
        double h = hsv.h * (1.0 / 60);
        int32_t i = SaturatedTruncToInt(h);
        // f is stored single; everything computed from it is double, 1 - f included.
        const double f = static_cast<float>(static_cast<float>(h) - static_cast<double>(i));
        double s = hsv.s, value = hsv.v;
        int32_t p = SaturatedTruncToInt((1 - s) * value);
        int32_t q = SaturatedTruncToInt((1 - f * s) * value);
        int32_t t = SaturatedTruncToInt((1 - (1 - f) * s) * value);
        int32_t v = SaturatedTruncToInt(value);
        switch (i) {
            case 0: hsv.c0 = v, hsv.c1 = t, hsv.c2 = p; break;
            case 1: hsv.c0 = q, hsv.c1 = v, hsv.c2 = p; break;
            case 2: hsv.c0 = p, hsv.c1 = v, hsv.c2 = t; break;
            case 3: hsv.c0 = p, hsv.c1 = q, hsv.c2 = v; break;
            case 4: hsv.c0 = t, hsv.c1 = p, hsv.c2 = v; break;
            case 5: hsv.c0 = v, hsv.c1 = p, hsv.c2 = q; break;
            default: break;  // hue outside [0, 360): the channels stay
        }
    }
    hsv.c0 = std::min(hsv.c0, 255);
    hsv.c1 = std::min(hsv.c1, 255);
    hsv.c2 = std::min(hsv.c2, 255);
}

}  // namespace vyx
