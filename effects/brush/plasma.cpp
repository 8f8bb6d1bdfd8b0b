// Plasma clouds: random seeds in scratch A spread over the image by midpoint
// displacement, optionally coloured through a smooth random palette, scaled
// by three levels and blended onto the canvas.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "plasma_kinds.h"
#include "brush.h"

namespace vyx {
namespace {

enum PlasmaWords {
    kSeed = WordIndex(kinds::kPlasmaClouds, "seed"),
    kRoughness = WordIndex(kinds::kPlasmaClouds, "roughness"),
    kRedLevel = WordIndex(kinds::kPlasmaClouds, "red"),
    kGreenLevel = WordIndex(kinds::kPlasmaClouds, "green"),
    kBlueLevel = WordIndex(kinds::kPlasmaClouds, "blue"),
    kOpacity = WordIndex(kinds::kPlasmaClouds, "opacity"),
    kGrey = WordIndex(kinds::kPlasmaClouds, "grey"),
};

// Rows of the scale table.
constexpr int32_t kMaxLevel = 523;
constexpr int kPaletteSize = 768;
constexpr int kKnotSpacing = 48;
// Work of a pixel's subdivision (a random draw for most of them, on one
// thread) and colouring, in units of about one pixel update.
constexpr int64_t kWorkPerCloudPixel = 8;

// One grey byte per pixel, row by row, a quarter of the memory the
// subdivision would walk in scratch A. 0 marks a pixel not yet computed;
// computed values stay in 1 .. 255, so no pixel is computed twice.
// Passed by value where it is walked, so its fields stay in registers
// between byte stores.
struct GreyField {
    Engine& e;
    int32_t roughness;
    uint8_t* grey;
    int32_t width, height;

    uint8_t* At(int32_t x, int32_t y) const { return grey + static_cast<size_t>(y) * width + x; }
};

// Coordinates reach at most one past the last column and row (the far
// corner of the whole image), so one fold brings them inside.
struct Wrapped {
    static int32_t Fold(int32_t v, int32_t size) { return v >= size ? v - size : v; }
};
struct Clamped {
    static int32_t Fold(int32_t v, int32_t size) { return v >= size ? size - 1 : std::max(v, 0); }
};

template <class Edge>
uint8_t GreyAt(const GreyField& f, int32_t x, int32_t y) {
    return *f.At(Edge::Fold(x, f.width), Edge::Fold(y, f.height));
}

template <class Edge>
void SetGrey(const GreyField& f, int32_t x, int32_t y, int32_t v) {
    *f.At(Edge::Fold(x, f.width), Edge::Fold(y, f.height)) = static_cast<uint8_t>(v);
}

// The midpoint of an edge of length d between grey values a and b. The
// product wraps as 32-bit arithmetic does when a hostile roughness
// overflows it.
int32_t Displacement(const GreyField& f, int32_t a, int32_t b, int32_t d) {
    const uint32_t r = static_cast<uint32_t>(RandomBelow(f.e, 8) - 4);
    const uint32_t sum = static_cast<uint32_t>((a + b) * 128) + r * static_cast<uint32_t>(d) *
                                                                    static_cast<uint32_t>(f.roughness);
    return std::clamp(static_cast<int32_t>(sum) / 256, 1, 255);
}

// Fills the uncomputed pixels of the rectangle: edge midpoints displaced
// (one draw each, top, right, bottom, left), the centre the mean of the
// corners; then the quarters depth first, the last one by the loop so the
// recursion stays about log2 of the image size deep.
template <class Edge>
void Subdivide(const GreyField f, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const auto g = [&f](int32_t x, int32_t y) { return static_cast<int32_t>(GreyAt<Edge>(f, x, y)); };
    const auto set = [&f](int32_t x, int32_t y, int32_t v) { SetGrey<Edge>(f, x, y, v); };
    while (x2 - x1 >= 2 || y2 - y1 >= 2) {
        const int32_t mx = (x1 + x2) / 2;
        const int32_t my = (y1 + y2) / 2;
        const int32_t across = std::abs(x1 - x2);
        const int32_t down = std::abs(y1 - y2);
        if (g(mx, y1) == 0) set(mx, y1, Displacement(f, g(x1, y1), g(x2, y1), across));
        if (g(x2, my) == 0) set(x2, my, Displacement(f, g(x2, y1), g(x2, y2), down));
        if (g(mx, y2) == 0) set(mx, y2, Displacement(f, g(x1, y2), g(x2, y2), across));
        if (g(x1, my) == 0) set(x1, my, Displacement(f, g(x1, y1), g(x1, y2), down));
        if (g(mx, my) == 0) set(mx, my, (g(x1, y1) + g(x2, y1) + g(x2, y2) + g(x1, y2)) / 4);
        Subdivide<Edge>(f, x1, y1, mx, my);
        Subdivide<Edge>(f, mx, y1, x2, my);
        Subdivide<Edge>(f, x1, my, mx, y2);
        x1 = mx;
        y1 = my;
    }
}

void PlaceSeeds(const GreyField& f) {
    const int32_t w = f.e.width;
    const int32_t h = f.e.height;
    const std::array<std::array<int32_t, 2>, 6> seeds = {{
        {0, 0},
        {w - 1, h - 1},
        {w - 1, 0},
        {0, h - 1},
        {w / 2, h / 2},
        {w / 4 + w / 2, h / 4 + h / 2},
    }};
    for (const auto& [x, y] : seeds) SetGrey<Wrapped>(f, x, y, RandomBelow(f.e, 255));
}

// The subdivision never overwrites the three far corner seeds; each takes a
// neighbour's value instead. There is no neighbouring row on a one-row image.
void RepairCorners(const GreyField& f) {
    const int32_t w = f.e.width;
    const int32_t h = f.e.height;
    if (h < 2) return;
    SetGrey<Wrapped>(f, w - 1, h - 1, GreyAt<Wrapped>(f, w - 1, h - 2));
    SetGrey<Wrapped>(f, w - 1, 0, GreyAt<Wrapped>(f, w - 1, 1));
    SetGrey<Wrapped>(f, 0, h - 1, GreyAt<Wrapped>(f, 0, h - 2));
}

// Sixteen random knots 48 entries apart, joined by cosine easing; the last
// segment runs down to 0. The one curve is cut into blue, green and red maps.
std::array<uint8_t, kPaletteSize> RandomPalette(Engine& e) {
    std::array<uint8_t, kPaletteSize> palette{};
    for (int i = 0; i < kPaletteSize; i += kKnotSpacing) palette[i] = static_cast<uint8_t>(RandomBelow(e, 255));
    for (int i = 0; i < kPaletteSize; i += kKnotSpacing) {
        const double a = palette[i];
        const double b = i + kKnotSpacing < kPaletteSize ? palette[i + kKnotSpacing] : 0;
        for (int k = 0; k < kKnotSpacing; ++k) {
            const double t = (1 - std::cos(k * kPi / kKnotSpacing)) * 0.5;
            palette[i + k] = static_cast<uint8_t>(a * (1 - t) + b * t);
        }
    }
    return palette;
}

int32_t Level(int32_t word) { return std::clamp(word, 0, kMaxLevel); }

// Every output pixel depends on its grey value alone, so palette and levels
// fold into one word per grey value. The fourth byte stays 0.
std::array<uint32_t, 256> ColourTable(Engine& e, std::span<const int32_t> words) {
    std::array<uint8_t, kPaletteSize> palette;
    const bool grey = words[kGrey] != 0;
    if (!grey) palette = RandomPalette(e);
    const uint8_t* blue = e.tables.scale[Level(words[kBlueLevel])];
    const uint8_t* green = e.tables.scale[Level(words[kGreenLevel])];
    const uint8_t* red = e.tables.scale[Level(words[kRedLevel])];
    std::array<uint32_t, 256> table;
    for (int g = 0; g < 256; ++g) {
        uint32_t b = g, gr = g, r = g;
        if (!grey) {
            b = palette[g];
            gr = palette[256 + b];
            r = palette[512 + b];
        }
        table[g] = blue[b] | uint32_t{green[gr]} << 8 | uint32_t{red[r]} << 16;
    }
    return table;
}

// Scratch A takes each pixel's colour from its grey value, rows on the workers.
void ColourClouds(Engine& e, const GreyField& f, const std::array<uint32_t, 256>& table) {
    ParallelRows(e, e.height, e.width, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint32_t* row = e.pixelRow(e.scratchA, y);
            const uint8_t* grey = f.At(0, y);
            for (int32_t x = 0; x < e.width; ++x) row[x] = table[grey[x]];
        }
    });
}

}  // namespace

void PlasmaClouds(Engine& e, Step& step) {
    const auto blend = BeginBrushEffect(e, step, kOpacity, PassWork(e, kWorkPerCloudPixel));
    if (!blend) return;
    SeedRandom(e, step.words[kSeed]);
    std::vector<uint8_t> grey(static_cast<size_t>(e.width) * e.height);
    const GreyField field{e, step.words[kRoughness], grey.data(), e.width, e.height};
    PlaceSeeds(field);
    if (step.tileable) {
        Subdivide<Wrapped>(field, 0, 0, e.width, e.height);
    } else {
        Subdivide<Clamped>(field, 0, 0, e.width, e.height);
    }
    RepairCorners(field);
    ColourClouds(e, field, ColourTable(e, step.words));
    FinishBrushEffect(e, *blend);
}

}  // namespace vyx
