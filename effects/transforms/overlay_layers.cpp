// Overlays drawn whole into scratch A and blended onto the canvas: the
// images carried in the script, a gradient light and a border.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "overlay_layers_kinds.h"
#include "transforms.h"

namespace vyx {
namespace {

// Work of one pixel resampled from the carried image, three channels
// blended in double precision, and of one pixel of the radial light, with
// its root, in units of about one pixel update.
constexpr int64_t kWorkPerResampledPixel = 5;
constexpr int64_t kWorkPerRadialPixel = 3;

// The stored length is the byte length of the words after it, up to the image.
constexpr const KindDeclaration* kImageLayerKinds[] = {&kinds::kImageLayer, &kinds::kImageLayer2};
enum ImageLayerWords {
    kStoredLength = WordIndex(kImageLayerKinds, "stored-length"),
    kImageOpacity = WordIndex(kImageLayerKinds, "opacity"),
};

enum GradientWords {
    kGradientSize = WordIndex(kinds::kGradientLight, "size"),
    kGradientRed = WordIndex(kinds::kGradientLight, "red"),
    kGradientGreen = WordIndex(kinds::kGradientLight, "green"),
    kGradientBlue = WordIndex(kinds::kGradientLight, "blue"),
    kGradientOpacity = WordIndex(kinds::kGradientLight, "opacity"),
    kGradientShape = WordIndex(kinds::kGradientLight, "shape"),
};
enum GradientShape { kFrame = 0, kRadial = 1, kVerticalBand = 2, kHorizontalBand = 3 };

enum BorderWords {
    kBorderThickness = WordIndex(kinds::kBorder, "thickness"),
    kBorderColour = WordIndex(kinds::kBorder, "colour"),
    kBorderOpacity = WordIndex(kinds::kBorder, "opacity"),
};

// The image carried after the record's words, or null when the record holds
// none (a default record added in code) or its offset word points past it.
const uint8_t* EmbeddedImage(const Engine& e, std::span<const int32_t> words) {
    if (e.referenceWidth <= 0 || e.referenceHeight <= 0) return nullptr;
    const int64_t first = 4 + int64_t{words[kStoredLength] / 4};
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

// A source picture of sw x sh pixels resampled bilinearly over a whole
// destination buffer of tw x th: where each of its columns and rows samples.
// Only bytes 0-2 are written.
struct ScaledImage {
    const uint8_t* source;
    size_t sourceRowBytes;
    uint8_t* destination;
    int64_t width;  // of the destination, whose rows follow each other
    std::vector<Sample> columns, rows;
};

// All four sides are at least 1.
ScaledImage PlanScaledImage(const uint8_t* source, int32_t sw, int32_t sh, uint8_t* destination, int32_t tw,
                            int32_t th) {
    const auto stepX = static_cast<float>(static_cast<double>(sw) / tw);
    const auto stepY = static_cast<float>(static_cast<double>(sh) / th);
    return {source, static_cast<size_t>(sw) * 4, destination, tw, SampleTrack(0, stepX, tw, sw),
            SampleTrack(0, stepY, th, sh)};
}

// Rows [begin, end) of the destination; each depends on the source alone.
void DrawScaledRows(const ScaledImage& plan, int64_t begin, int64_t end) {
    for (int64_t j = begin; j < end; ++j) {
        const Sample& r = plan.rows[j];
        if (!r.inside) continue;
        const uint8_t* upper = plan.source + r.index * plan.sourceRowBytes;
        const uint8_t* lower = plan.source + r.next * plan.sourceRowBytes;
        uint8_t* out = plan.destination + j * plan.width * 4;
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

uint32_t PixelOf(uint32_t red, uint32_t green, uint32_t blue) {
    return (red & 255) << 16 | (green & 255) << 8 | (blue & 255);
}

// A ring of the frame: each level word scaled by v / 256 in double precision.
uint32_t RingPixel(std::span<const int32_t> words, double v) {
    auto channel = [v](int32_t level) { return static_cast<uint32_t>(static_cast<int32_t>(level * v * (1.0 / 256))); };
    return PixelOf(channel(words[kGradientRed]), channel(words[kGradientGreen]), channel(words[kGradientBlue]));
}

// The pixel of every ramp level m = 0 .. 255 of the radial light and the
// bands: (m x level) / 256 in 32-bit arithmetic.
std::array<uint32_t, 256> RampPixels(std::span<const int32_t> words) {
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
void DrawFrame(Engine& e, std::span<const int32_t> words, int32_t s) {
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

void DrawRadial(Engine& e, std::span<const int32_t> words, int32_t s) {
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

void DrawBand(Engine& e, std::span<const int32_t> words, int32_t s, bool vertical) {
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

void ImageLayer(Engine& e, Step& step) {
    if (!HasBuffers(e)) return;
    const uint8_t* image = EmbeddedImage(e, step.words);
    if (!image) return;
    const Blend blend = BlendFromWords(e, step, kImageOpacity);
    const bool atReferenceSize = e.width == e.referenceWidth && e.height == e.referenceHeight;
    // Another size than the script's (on a caller's photo or with explicit
    // buffer sizes) resamples; a plain copy would read the wrong rows.
    const bool resample = e.onImage || !atReferenceSize;
    if (!PayWork(e, PassWork(e, resample ? kWorkPerResampledPixel : 1) + BlendWork(e, blend))) return;
    if (resample) {
        const ScaledImage plan =
            PlanScaledImage(image, e.referenceWidth, e.referenceHeight, e.scratchA, e.width, e.height);
        const auto rows = static_cast<int32_t>(plan.rows.size());
        ParallelRows(e, rows, static_cast<int64_t>(plan.columns.size()),
                     [&](int32_t begin, int32_t end) { DrawScaledRows(plan, begin, end); });
    } else {
        CopyImage(e, e.scratchA, image);
    }
    CompositeOntoCanvas(e, blend, e.scratchA);
}

void GradientLight(Engine& e, Step& step) {
    if (!HasBuffers(e)) return;
    const uint32_t shape = static_cast<uint32_t>(step.words[kGradientShape]);
    if (shape < 2) ClampDeclared(e, step, kGradientSize);
    const Blend blend = BlendFromWords(e, step, kGradientOpacity);
    // The clearing, the light's pass (a root a pixel for the radial one) and the blend.
    const int64_t light = shape == kRadial ? kWorkPerRadialPixel : shape < 4 ? 1 : 0;
    if (!PayWork(e, PassWork(e, 1 + light) + BlendWork(e, blend))) return;
    ClearImage(e, e.scratchA);
    const int32_t s = step.words[kGradientSize];
    switch (shape) {
        case kFrame: DrawFrame(e, step.words, s); break;
        case kRadial: DrawRadial(e, step.words, s); break;
        case kVerticalBand: DrawBand(e, step.words, s, true); break;
        case kHorizontalBand: DrawBand(e, step.words, s, false); break;
        default: break;  // any other shape blends a black overlay
    }
    CompositeOntoCanvas(e, blend, e.scratchA);
}

void Border(Engine& e, Step& step) {
    if (!HasBuffers(e)) return;
    ClampDeclared(e, step, kBorderThickness);
    const Blend blend = BlendFromWords(e, step, kBorderOpacity);
    const int32_t t = std::min(step.words[kBorderThickness], std::min(e.width, e.height) / 2);
    const uint32_t c = static_cast<uint32_t>(step.words[kBorderColour]);
    const uint32_t colour = (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
    // The clearing, the frame (at most every pixel) and the blend.
    if (!PayWork(e, PassWork(e, 2) + BlendWork(e, blend))) return;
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
