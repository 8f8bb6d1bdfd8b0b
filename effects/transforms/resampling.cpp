// Resampling transforms: zoom, rotate and shear. Each samples an unchanged
// copy of the canvas (scratch buffer A) at a computed position per pixel.
#include "resampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../brush/brush.h"
#include "../effects.h"

namespace vyx {
namespace {

void CopyCanvasToScratchA(Engine& e) { std::memcpy(e.scratchA, e.canvas, e.imageBytes); }

// Start of the 16.16 source position that centres a picture of zoomed size
// `zoomed` and shifts it by `shift`; products wrap as 32-bit values.
int32_t FixedStart(int32_t step, int32_t shift, int32_t size, int32_t zoomed) {
    const uint32_t shifted = static_cast<uint32_t>(step) * static_cast<uint32_t>(shift);
    const int32_t margin =
        static_cast<int32_t>((static_cast<uint32_t>(size) - static_cast<uint32_t>(zoomed)) * static_cast<uint32_t>(step));
    return static_cast<int32_t>(0u - shifted - static_cast<uint32_t>(margin / 2));
}

// Nearest-pixel zoom stepping through the source in 16.16 fixed point. Each
// pixel becomes the whole source word (fourth byte included), or 0 where the
// source position is outside the image.
void ZoomNearest(Engine& e, int32_t percent, int32_t shiftX, int32_t shiftY, int32_t zoomedW, int32_t zoomedH) {
    const int32_t step = 6553600 / percent;
    const uint32_t xStart = static_cast<uint32_t>(FixedStart(step, shiftX, e.width, zoomedW));
    uint32_t sy = static_cast<uint32_t>(FixedStart(step, shiftY, e.height, zoomedH));
    for (int32_t y = 0; y < e.height; ++y, sy += static_cast<uint32_t>(step)) {
        uint32_t* out = e.pixelRow(e.canvas, y);
        const int32_t row = static_cast<int32_t>(sy) >> 16;
        if (row < 0 || row >= e.height) {
            std::fill(out, out + e.width, 0u);
            continue;
        }
        const uint32_t* source = e.pixelRow(e.scratchA, row);
        const uint32_t width = static_cast<uint32_t>(e.width);
        uint32_t sx = xStart;
        for (int32_t x = 0; x < e.width; ++x, sx += static_cast<uint32_t>(step)) {
            const uint32_t column = static_cast<uint32_t>(static_cast<int32_t>(sx) >> 16);
            out[x] = column < width ? source[column] : 0u;
        }
    }
}

// Bilinear zoom: positions advance by running single-precision additions.
void ZoomBilinear(Engine& e, int32_t percent, int32_t shiftX, int32_t shiftY, int32_t zoomedW, int32_t zoomedH) {
    const float ds = static_cast<float>(100.0 / percent);
    const auto start = [ds](int32_t shift, int32_t size, int32_t zoomed) {
        const int32_t margin = static_cast<int32_t>(static_cast<uint32_t>(size) - static_cast<uint32_t>(zoomed));
        return static_cast<float>(-static_cast<double>(shift) * ds - margin * static_cast<double>(ds) * 0.5);
    };
    const float uStart = start(shiftX, e.width, zoomedW);
    float v = start(shiftY, e.height, zoomedH);
    for (int32_t y = 0; y < e.height; ++y, v += ds) {
        uint32_t* out = e.pixelRow(e.canvas, y);
        float u = uStart;
        for (int32_t x = 0; x < e.width; ++x, u += ds) BilinearOrBlack(e, u, v, out + x);
    }
}

// The rotation's sine and cosine times 100 / zoom percent, quantised to
// steps of 1/10000; a zoom of 0 collapses the picture onto its centre.
struct RotationFactors {
    float sinK = 0;
    float cosK = 0;
};

RotationFactors FactorsOf(int32_t angleWord, int32_t percentWord) {
    if (percentWord == 0) return {};
    const double a = -static_cast<double>(angleWord) * kRadiansPerDegree;
    const double k = 100.0 / percentWord;
    const double quantum = 0.0001f;
    return {static_cast<float>(std::trunc(std::sin(a) * k * 10000) * quantum),
            static_cast<float>(std::trunc(std::cos(a) * k * 10000) * quantum)};
}

// Row y sampled at (x - s, y) for every column x.
void ShearRow(Engine& e, int32_t y, float s, bool tileable) {
    uint32_t* out = e.pixelRow(e.canvas, y);
    const float v = static_cast<float>(y);
    for (int32_t x = 0; x < e.width; ++x) {
        const float u = static_cast<float>(x - static_cast<double>(s));
        // The untiled pass starts from a cleared canvas: the whole word is written.
        if (tileable) {
            BilinearTiled(e, u, v, out + x);
        } else {
            out[x] = SampleOrBlack(e, u, v);
        }
    }
}

void ShearRows(Engine& e, float slope) {
    float s = 0;
    for (int32_t y = 0; y < e.height; ++y, s += slope) ShearRow(e, y, s, e.tileable);
}

// Column x is sampled at (x, y - t) with t the running sum of x slopes. The
// offsets are summed column by column first, then the canvas is filled row
// by row; each pixel depends only on its own position and offset.
void ShearColumns(Engine& e, float slope) {
    std::vector<float> offsets(static_cast<size_t>(e.width));
    float t = 0;
    for (float& offset : offsets) {
        offset = t;
        t += slope;
    }
    for (int32_t y = 0; y < e.height; ++y) {
        uint32_t* out = e.pixelRow(e.canvas, y);
        for (int32_t x = 0; x < e.width; ++x) {
            const float u = static_cast<float>(x);
            const float v = static_cast<float>(y - static_cast<double>(offsets[x]));
            if (e.tileable) {
                BilinearTiled(e, u, v, out + x);
            } else {
                out[x] = SampleOrBlack(e, u, v);
            }
        }
    }
}

// Limits here are twice a side, well inside 32 bits.
void ClampMagnitude(int32_t& word, int64_t limit) {
    word = static_cast<int32_t>(std::clamp<int64_t>(word, -limit, limit));
}

}  // namespace

void Zoom(Engine& e, int32_t* words) {
    ClampOffset(words[4], e.width);
    ClampOffset(words[5], e.height);
    CopyCanvasToScratchA(e);
    const int32_t percent = words[3];
    // A zoom of 0 has no picture to show: the canvas stays as it is.
    if (percent == 0) return;
    const int32_t zoomedW = TruncToInt(e.width * static_cast<double>(percent) * 0.01);
    const int32_t zoomedH = TruncToInt(e.height * static_cast<double>(percent) * 0.01);
    if (words[7] == 0) {
        ZoomNearest(e, percent, words[4], words[5], zoomedW, zoomedH);
    } else {
        ZoomBilinear(e, percent, words[4], words[5], zoomedW, zoomedH);
    }
}

void Rotate(Engine& e, int32_t* words) {
    CopyCanvasToScratchA(e);
    const RotationFactors f = FactorsOf(words[3], words[4]);
    const float cx = static_cast<float>((e.width - 1) * 0.5);
    const float cy = static_cast<float>((e.height - 1) * 0.5);
    // u = dx cosK - dy sinK + cx and v = dy cosK + dx sinK + cy in extended
    // precision; the products of one column or one row are the same for every
    // pixel in it, so they are formed once.
    std::vector<long double> acrossCos(static_cast<size_t>(e.width));
    std::vector<long double> acrossSin(static_cast<size_t>(e.width));
    for (int32_t x = 0; x < e.width; ++x) {
        const long double dx = static_cast<long double>(x) - cx;
        acrossCos[x] = dx * f.cosK;
        acrossSin[x] = dx * f.sinK;
    }
    for (int32_t y = 0; y < e.height; ++y) {
        const long double dy = static_cast<long double>(y) - cy;
        const long double downSin = dy * f.sinK;
        const long double downCos = dy * f.cosK;
        uint32_t* out = e.pixelRow(e.canvas, y);
        for (int32_t x = 0; x < e.width; ++x) {
            const float u = static_cast<float>(acrossCos[x] - downSin + cx);
            const float v = static_cast<float>(downCos + acrossSin[x] + cy);
            BilinearOrBlack(e, u, v, out + x);
        }
    }
}

void Shear(Engine& e, int32_t* words) {
    ClampMagnitude(words[3], 2 * int64_t{e.width});
    ClampMagnitude(words[4], 2 * int64_t{e.height});
    CopyCanvasToScratchA(e);
    if (words[3] != 0) {
        ShearRows(e, static_cast<float>(static_cast<double>(words[3]) / e.height));
        CopyCanvasToScratchA(e);
    }
    if (words[4] != 0) ShearColumns(e, static_cast<float>(static_cast<double>(words[4]) / e.height));
}

}  // namespace vyx
