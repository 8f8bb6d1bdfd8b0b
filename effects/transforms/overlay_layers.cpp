// Overlays drawn whole into scratch A and blended onto the canvas: the
// images carried in the script, a gradient light and a border.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../brush/brush.h"
#include "../common.h"
#include "../effects.h"

namespace vyx {
namespace {

constexpr int kImageOffsetWord = 3;  // byte length of the words before the image
constexpr int kImageOpacity = 4;

enum GradientWords { kGradientSize = 3, kGradientRed = 4, kGradientGreen = 5, kGradientBlue = 6,
                     kGradientOpacity = 7, kGradientShape = 11 };
enum GradientShape { kFrame = 0, kRadial = 1, kVerticalBand = 2, kHorizontalBand = 3 };

enum BorderWords { kBorderThickness = 3, kBorderColour = 4, kBorderOpacity = 5 };


bool HasBuffers(const Engine& e) { return e.canvas && e.scratchA && e.width > 0 && e.height > 0; }

// The image carried after the record's words, or null when the record holds
// none (a default record added in code) or its offset word points past it.
const uint8_t* EmbeddedImage(const Engine& e, std::span<const int32_t> words) {
    if (e.referenceWidth <= 0 || e.referenceHeight <= 0) return nullptr;
    const int64_t first = 4 + int64_t{words[kImageOffsetWord] / 4};
    const int64_t pixels = int64_t{e.referenceWidth} * e.referenceHeight;
    if (first < 0 || first + pixels > static_cast<int64_t>(words.size())) return nullptr;
    return reinterpret_cast<const uint8_t*>(words.data() + first);
}

// Where one target column (or row) samples the source: a pixel, its
// neighbour, and the fraction of the way towards the neighbour.
struct Sample {
    bool inside = false;
    int32_t index = 0;
    int32_t next = 0;
    double fraction = 0;
};

// The samples of `count` target positions stepping through a source of
// `size` pixels by running single-precision positions, as every row (or
// column) repeats them.
std::vector<Sample> SampleTrack(float start, float step, int32_t count, int32_t size) {
    std::vector<Sample> track(count);
    float u = start;
    for (Sample& s : track) {
        const double cell = std::floor(static_cast<double>(u));
        if (cell >= 0 && cell < size) {
            s.inside = true;
            s.index = static_cast<int32_t>(cell);
            s.next = s.index + 1 == size ? size - 1 : s.index + 1;
            s.fraction = u - cell;
        }
        u += step;
    }
    return track;
}

uint8_t Bilinear(const uint8_t* topLeft, const uint8_t* bottomLeft, const uint8_t* topRight,
                 const uint8_t* bottomRight, double fx, double fy) {
    const double left = *topLeft + fy * (*bottomLeft - *topLeft);
    const double right = *topRight + fy * (*bottomRight - *topRight);
    return static_cast<uint8_t>(static_cast<int32_t>(left + fx * (right - left)));
}

// A source picture resampled into a rectangle of a destination buffer: the
// rectangle cut to the buffer and where each of its columns and rows samples.
struct ScaledImage {
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    int64_t left = 0, top = 0, bufferWidth = 0;
    size_t sourceRowBytes = 0;
    std::vector<Sample> columns, rows;  // empty when nothing is drawn
};

ScaledImage PlanScaledImage(int32_t x, int32_t y, int32_t sw, int32_t sh, int32_t tw, int32_t th, int32_t bw,
                            int32_t bh, const uint8_t* source, uint8_t* destination) {
    const float stepX = tw != 0 ? static_cast<float>(static_cast<double>(sw) / tw) : 0.0f;
    const float stepY = th != 0 ? static_cast<float>(static_cast<double>(sh) / th) : 0.0f;
    int64_t left = x, top = y, width = tw, height = th;
    if (left + width >= bw) width = bw - left;
    if (top + height >= bh) height = bh - top;
    float uStart = 0, vStart = 0;
    if (left < 0) {
        width += left;
        uStart = static_cast<float>(static_cast<double>(-left) * stepX);
        left = 0;
    }
    if (top < 0) {
        height += top;
        vStart = static_cast<float>(static_cast<double>(-top) * stepY);
        top = 0;
    }
    ScaledImage plan;
    if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return plan;
    plan.source = source;
    plan.destination = destination;
    plan.left = left;
    plan.top = top;
    plan.bufferWidth = bw;
    plan.sourceRowBytes = static_cast<size_t>(sw) * 4;
    plan.columns = SampleTrack(uStart, stepX, static_cast<int32_t>(width), sw);
    plan.rows = SampleTrack(vStart, stepY, static_cast<int32_t>(height), sh);
    return plan;
}

// Rows [begin, end) of the rectangle; each depends on the source alone.
void DrawScaledRows(const ScaledImage& plan, int64_t begin, int64_t end) {
    for (int64_t j = begin; j < end; ++j) {
        const Sample& r = plan.rows[j];
        if (!r.inside) continue;
        const uint8_t* upper = plan.source + r.index * plan.sourceRowBytes;
        const uint8_t* lower = plan.source + r.next * plan.sourceRowBytes;
        uint8_t* out = plan.destination + ((plan.top + j) * plan.bufferWidth + plan.left) * 4;
        for (const Sample& c : plan.columns) {
            if (c.inside) {
                const size_t a = size_t{4} * c.index, b = size_t{4} * c.next;
                for (int ch = 0; ch < 3; ++ch) {
                    out[ch] = Bilinear(upper + a + ch, lower + a + ch, upper + b + ch, lower + b + ch, c.fraction,
                                       r.fraction);
                }
            }
            out += 4;
        }
    }
}

void DrawImageLayer(Engine& e, Step& step) {
    if (!HasBuffers(e)) return;
    const uint8_t* image = EmbeddedImage(e, step.words);
    if (!image) return;
    const Blend blend = BlendFromWords(e, step, kImageOpacity);
    const bool atReferenceSize = e.width == e.referenceWidth && e.height == e.referenceHeight;
    // Another size than the script's (on a caller's photo or with explicit
    // buffer sizes) resamples; a plain copy would read the wrong rows.
    if (e.onImage || !atReferenceSize) {
        const ScaledImage plan = PlanScaledImage(0, 0, e.referenceWidth, e.referenceHeight, e.width, e.height,
                                                 e.width, e.height, image, e.scratchA);
        const auto rows = static_cast<int32_t>(plan.rows.size());
        ParallelRows(e, rows, static_cast<int64_t>(plan.columns.size()),
                     [&](int32_t begin, int32_t end) { DrawScaledRows(plan, begin, end); });
    } else {
        CopyImage(e, e.scratchA, image);
    }
    CompositeOntoCanvas(e, blend, e.scratchA);
}

uint32_t PixelOf(uint32_t red, uint32_t green, uint32_t blue) {
    return (red & 255) << 16 | (green & 255) << 8 | (blue & 255);
}

// A ring of the frame: each level word scaled by v / 256 in double precision.
uint32_t RingPixel(const int32_t* words, double v) {
    auto channel = [v](int32_t level) { return static_cast<uint32_t>(static_cast<int32_t>(level * v * (1.0 / 256))); };
    return PixelOf(channel(words[kGradientRed]), channel(words[kGradientGreen]), channel(words[kGradientBlue]));
}

// The pixel of every ramp level m = 0 .. 255 of the radial light and the
// bands: (m x level) / 256 in 32-bit arithmetic.
std::array<uint32_t, 256> RampPixels(const int32_t* words) {
    std::array<uint32_t, 256> pixels;
    for (uint32_t m = 0; m < 256; ++m) {
        auto channel = [m](int32_t level) {
            return static_cast<uint32_t>(static_cast<int32_t>(m * static_cast<uint32_t>(level)) / 256);
        };
        pixels[m] = PixelOf(channel(words[kGradientRed]), channel(words[kGradientGreen]), channel(words[kGradientBlue]));
    }
    return pixels;
}

// Rings grow brighter by 255 / (s / 2) towards the middle, up to 255. The
// rows pass paints ring i over rows i and height - 1 - i, then the columns
// pass paints ring j over columns j and width - 1 - j from row j down to
// row height - 1 - j; both passes run row by row here.
void DrawFrame(Engine& e, const int32_t* words, int32_t s) {
    const float step = s == 0 ? std::numeric_limits<float>::infinity() : static_cast<float>(255 / (s * 0.5));
    const int32_t rings = (std::min(e.width, e.height) + 1) / 2;  // i < min(width, height) / 2
    std::vector<uint32_t> ring(rings);
    double v = 0;
    for (uint32_t& pixel : ring) {
        pixel = RingPixel(words, v);
        v = std::min(v + step, 255.0);
    }
    const int32_t w = e.width;
    ParallelRows(e, e.height, w, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint32_t* row = e.pixelRow(e.scratchA, y);
            const int32_t edge = std::min(y, e.height - 1 - y);
            if (edge < rings) std::fill(row + edge, row + w - edge, ring[edge]);
            for (int32_t j = 0; j <= edge && j < rings; ++j) row[j] = row[w - 1 - j] = ring[j];
        }
    });
}

void DrawRadial(Engine& e, const int32_t* words, int32_t s) {
    const std::array<uint32_t, 256> pixels = RampPixels(words);
    const int64_t cx = e.width / 2, cy = e.height / 2;
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint32_t* row = e.pixelRow(e.scratchA, y);
            const int64_t dy2 = (y - cy) * (y - cy);
            for (int32_t x = 0; x < e.width; ++x) {
                // A zero size divides by zero: the light is full everywhere.
                int32_t dist = 0;
                if (s != 0) {
                    const double d2 = static_cast<double>((x - cx) * (x - cx) + dy2);
                    dist = static_cast<int32_t>(std::clamp(std::sqrt(d2) * 256 / s, 0.0, 255.0));
                }
                row[x] = pixels[255 - dist];
            }
        }
    });
}

// Ramp level of every position 0 .. n - 1 across a half-sine band.
std::vector<uint8_t> BandLevels(int32_t n, int32_t s) {
    std::vector<uint8_t> levels(n, 0);
    const int32_t band = s == 0 ? 0 : TruncToInt(n / (255.0 / s));
    if (band <= 0) return levels;
    const int64_t start = (int64_t{n} - band) / 2;
    const int64_t end = start + band;
    for (int32_t p = 0; p < n; ++p) {
        if (p < start || p > end) continue;
        levels[p] = static_cast<uint8_t>(static_cast<int32_t>(std::sin(static_cast<double>(p - start) * kPi / band) * 255));
    }
    return levels;
}

void DrawBand(Engine& e, const int32_t* words, int32_t s, bool vertical) {
    const std::array<uint32_t, 256> pixels = RampPixels(words);
    const std::vector<uint8_t> levels = BandLevels(vertical ? e.width : e.height, s);
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint32_t* row = e.pixelRow(e.scratchA, y);
            if (vertical) {
                for (int32_t x = 0; x < e.width; ++x) row[x] = pixels[levels[x]];
            } else {
                std::fill(row, row + e.width, pixels[levels[y]]);
            }
        }
    });
}

}  // namespace

void DrawImageScaled(int32_t x, int32_t y, int32_t sw, int32_t sh, int32_t tw, int32_t th, int32_t bw, int32_t bh,
                     const uint8_t* source, uint8_t* destination) {
    const ScaledImage plan = PlanScaledImage(x, y, sw, sh, tw, th, bw, bh, source, destination);
    DrawScaledRows(plan, 0, static_cast<int64_t>(plan.rows.size()));
}

void ImageLayer(Engine& e, Step& step) { DrawImageLayer(e, step); }

void ImageLayer2(Engine& e, Step& step) { DrawImageLayer(e, step); }

void GradientLight(Engine& e, Step& step) {
    int32_t* const words = step.words.data();
    if (!HasBuffers(e)) return;
    const uint32_t shape = static_cast<uint32_t>(words[kGradientShape]);
    if (shape < 2) ClampUnsignedAbove(words[kGradientSize], LargerSide(e) - 1);
    const Blend blend = BlendFromWords(e, step, kGradientOpacity);
    ClearImage(e, e.scratchA);
    const int32_t s = words[kGradientSize];
    switch (shape) {
        case kFrame: DrawFrame(e, words, s); break;
        case kRadial: DrawRadial(e, words, s); break;
        case kVerticalBand: DrawBand(e, words, s, true); break;
        case kHorizontalBand: DrawBand(e, words, s, false); break;
        default: break;  // any other shape blends a black overlay
    }
    CompositeOntoCanvas(e, blend, e.scratchA);
}

void Border(Engine& e, Step& step) {
    int32_t* const words = step.words.data();
    if (!HasBuffers(e)) return;
    ClampUnsignedAbove(words[kBorderThickness], LargerSide(e) / 2);
    const Blend blend = BlendFromWords(e, step, kBorderOpacity);
    const int32_t t = std::min(words[kBorderThickness], std::min(e.width, e.height) / 2);
    const uint32_t c = static_cast<uint32_t>(words[kBorderColour]);
    const uint32_t colour = (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
    ClearImage(e, e.scratchA);
    for (int32_t k = 0; k < t; ++k) {
        for (int32_t y : {k, e.height - 1 - k}) {
            uint32_t* row = e.pixelRow(e.scratchA, y);
            std::fill(row, row + e.width, colour);
        }
    }
    for (int32_t y = 0; y < e.height; ++y) {
        uint32_t* row = e.pixelRow(e.scratchA, y);
        for (int32_t k = 0; k < t; ++k) row[k] = row[e.width - 1 - k] = colour;
    }
    CompositeOntoCanvas(e, blend, e.scratchA);
}

}  // namespace vyx
