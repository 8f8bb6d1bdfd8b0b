// Tone filters: gamma, channel gains, tinted greyscale, invert and contrast.
// Each maps every canvas pixel from its own value alone, in place.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "tone_kinds.h"
#include "filter_support.h"

namespace vyx {
namespace {

enum GammaWords { kExponent = WordIndex(kinds::kGamma, "exponent") };
// Channel gains and tinted greyscale: one word per channel.
enum ChannelWords {
    kRed = WordIndex(kinds::kChannelGains, "red"),
    kGreen = WordIndex(kinds::kChannelGains, "green"),
    kBlue = WordIndex(kinds::kChannelGains, "blue"),
};
enum ContrastWords { kContrastPercent = WordIndex(kinds::kContrast, "contrast") };

using ByteTable = std::array<uint8_t, 256>;

// Work of one pixel through its tables, in units of about one pixel update.
constexpr int64_t kWorkPerMappedPixel = 2;

constexpr double kPercentToGain = 2.56;  // 100 % is a gain of 256
constexpr double kByteToUnit = 0.00392156862745098;
constexpr double kHundredth = 0.01;


// Gains in 1/256 from percent words; 64 bits hold every word's gain.
int64_t GainFromPercent(int32_t word) { return static_cast<int64_t>(word * kPercentToGain); }

ByteTable GainTable(int32_t percent) {
    const int64_t g = GainFromPercent(percent);
    ByteTable t;
    for (int64_t k = 0; k < 256; ++k) t[k] = ClampToByte((k * g) >> 8);
    return t;
}

ByteTable GammaTable(int32_t word) {
    ByteTable t;
    // An exponent of exactly 1 is the identity, although the power in double
    // would lose one on some entries.
    if (word == 100) {
        for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
        return t;
    }
    const double exponent = static_cast<uint32_t>(word) * kHundredth;
    for (int i = 0; i < 256; ++i) {
        t[i] = static_cast<uint8_t>(static_cast<int32_t>(255 * std::pow(i * kByteToUnit, exponent)));
    }
    return t;
}

ByteTable ContrastTable(int32_t percent) {
    const int64_t g = GainFromPercent(percent);
    ByteTable t;
    for (int64_t k = 0; k < 256; ++k) t[k] = ClampToByte((((k - 128) * g) >> 8) + 128);
    return t;
}

// Grey value 0 .. 254 times a factor in 1/256; negative factors count as 0.
ByteTable TintTable(int32_t factor) {
    const int64_t f = std::max(factor, 0);
    ByteTable t;
    for (int64_t grey = 0; grey < 256; ++grey) t[grey] = static_cast<uint8_t>(std::min<int64_t>(255, grey * f / 256));
    return t;
}

// Calls map(first, end) on the canvas pixels of row bands, on the workers:
// each pixel depends on itself alone. Rows follow each other without gaps.
// The pass is paid first; the canvas stays as it is when the run cannot pay.
template <typename Map>
void MapPixels(Engine& e, Map map) {
    if (!PayWork(e, PassWork(e, kWorkPerMappedPixel))) return;
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        map(e.canvas + e.rowOffset[begin], e.canvas + int64_t{end} * e.rowBytes);
    });
}

// All four bytes of every pixel through one table.
void MapImageBytes(Engine& e, const ByteTable& t) {
    MapPixels(e, [&t](uint8_t* first, uint8_t* last) {
        uint32_t* p = reinterpret_cast<uint32_t*>(first);
        uint32_t* const end = reinterpret_cast<uint32_t*>(last);
        for (; p < end; ++p) {
            const uint32_t v = *p;
            *p = t[v & 255] | uint32_t{t[(v >> 8) & 255]} << 8 | uint32_t{t[(v >> 16) & 255]} << 16 |
                 uint32_t{t[v >> 24]} << 24;
        }
    });
}

}  // namespace

void Gamma(Engine& e, Step& step) { MapImageBytes(e, GammaTable(step.words[kExponent])); }

void ChannelGains(Engine& e, Step& step) {
    const ByteTable red = GainTable(step.words[kRed]);
    const ByteTable green = GainTable(step.words[kGreen]);
    const ByteTable blue = GainTable(step.words[kBlue]);
    MapPixels(e, [&](uint8_t* p, uint8_t* end) {
        for (; p < end; p += 4) {
            p[0] = blue[p[0]];
            p[1] = green[p[1]];
            p[2] = red[p[2]];
        }
    });
}

void TintedGreyscale(Engine& e, Step& step) {
    const ByteTable red = TintTable(step.words[kRed]);
    const ByteTable green = TintTable(step.words[kGreen]);
    const ByteTable blue = TintTable(step.words[kBlue]);
    const LookupTables& t = e.tables;
    MapPixels(e, [&](uint8_t* p, uint8_t* end) {
        for (; p < end; p += 4) {
            const int32_t grey = Grey(t, p[0], p[1], p[2]);
            p[0] = blue[grey];
            p[1] = green[grey];
            p[2] = red[grey];
        }
    });
}

void Invert(Engine& e, Step&) {
    MapPixels(e, [](uint8_t* first, uint8_t* last) {
        uint32_t* p = reinterpret_cast<uint32_t*>(first);
        uint32_t* const end = reinterpret_cast<uint32_t*>(last);
        for (; p < end; ++p) *p = ~*p;
    });
}

void Contrast(Engine& e, Step& step) { MapImageBytes(e, ContrastTable(step.words[kContrastPercent])); }

}  // namespace vyx
