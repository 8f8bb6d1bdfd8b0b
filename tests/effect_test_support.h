// A small engine with buffers for the effect tests, and ways to look at its buffers.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/effect_kind.h"

namespace effecttest {

using Pixel = std::pair<int, int>;  // (x, y)

inline std::unique_ptr<vyx::Engine> MakeEngine(int width, int height, int32_t randomMode = 1) {
    auto e = std::make_unique<vyx::Engine>();
    vyx::BuildLookupTables(e->tables);
    e->bufferCount = 1;
    e->randomMode = randomMode;
    EXPECT_TRUE(vyx::AllocateBuffers(*e, width, height));
    return e;
}

// Random words, fourth byte included, into a buffer's image, row by row.
inline void FillRandom(const vyx::Engine& e, uint8_t* buffer, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < e.height; ++y) {
        for (int x = 0; x < e.width; ++x) e.pixelRow(buffer, y)[x] = rng();
    }
}

// Pixel (x, y) of an image copied out with Image().
inline uint32_t PixelAt(const vyx::Engine& e, const std::vector<uint8_t>& image, int x, int y) {
    uint32_t p;
    std::memcpy(&p, image.data() + (static_cast<size_t>(y) * e.width + x) * 4, 4);
    return p;
}

inline const uint8_t* At(const vyx::Engine& e, const uint8_t* buffer, int x, int y) {
    return buffer + y * e.width * 4 + x * 4;
}

// Pixels whose blue, green or red byte is nonzero.
inline std::set<Pixel> Lit(const vyx::Engine& e, const uint8_t* buffer) {
    std::set<Pixel> lit;
    for (int y = 0; y < e.height; ++y) {
        for (int x = 0; x < e.width; ++x) {
            const uint8_t* p = At(e, buffer, x, y);
            if (p[0] | p[1] | p[2]) lit.insert({x, y});
        }
    }
    return lit;
}

inline std::vector<uint8_t> Image(const vyx::Engine& e, const uint8_t* buffer) {
    return {buffer, buffer + e.imageBytes};
}

inline void ClearScratchA(vyx::Engine& e) { std::memset(e.scratchA, 0, e.imageBytes); }

// The default record of an effect id with some words replaced.
inline vyx::Record RecordOf(int32_t id, std::vector<std::pair<int, int32_t>> words = {}) {
    vyx::Record r = vyx::DefaultRecord(*vyx::FindEffectKind(id));
    for (auto [index, value] : words) r[index] = value;
    return r;
}

// Runs one record from a black canvas, as a one-step script would.
inline void Run(vyx::Engine& e, vyx::Record& record, bool tileable) {
    std::memset(e.canvas, 0, e.imageBytes);
    vyx::RunEffect(e, record, tileable);
}

// How visible the edge between two columns (rows) is: the summed difference
// of channel c along them.
inline int ColumnStep(const vyx::Engine& e, int x0, int x1, int c) {
    int sum = 0;
    for (int y = 0; y < e.height; ++y) sum += std::abs(At(e, e.canvas, x0, y)[c] - At(e, e.canvas, x1, y)[c]);
    return sum;
}
inline int RowStep(const vyx::Engine& e, int y0, int y1, int c) {
    int sum = 0;
    for (int x = 0; x < e.width; ++x) sum += std::abs(At(e, e.canvas, x, y0)[c] - At(e, e.canvas, x, y1)[c]);
    return sum;
}

// Copies of the canvas side by side, or one above the other, meet at an edge
// no stronger than the strongest edge inside the canvas.
inline void ExpectTilesSeamlessly(const vyx::Engine& e) {
    for (int c = 0; c < 3; ++c) {
        int inside = 0;
        for (int x = 0; x + 1 < e.width; ++x) inside = std::max(inside, ColumnStep(e, x, x + 1, c));
        EXPECT_LE(ColumnStep(e, e.width - 1, 0, c), inside) << "channel " << c << " across";
        inside = 0;
        for (int y = 0; y + 1 < e.height; ++y) inside = std::max(inside, RowStep(e, y, y + 1, c));
        EXPECT_LE(RowStep(e, e.height - 1, 0, c), inside) << "channel " << c << " down";
    }
}

}  // namespace effecttest
