// Rearrangements: mini tiles and quad mirror move whole pixels, the fourth
// byte included, using scratch A for the source copy.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "rearrange_kinds.h"

namespace vyx {
namespace {

enum MiniTilesWords {
    kExtraColumns = WordIndex(kinds::kMiniTiles, "columns"),
    kExtraRows = WordIndex(kinds::kMiniTiles, "rows"),
};
enum QuadMirrorWords { kBlockX = WordIndex(kinds::kQuadMirror, "x"), kBlockY = WordIndex(kinds::kQuadMirror, "y") };

}  // namespace

void MiniTiles(Engine& e, Step& step) {
    ClampDeclared(e, step, kExtraColumns);
    ClampDeclared(e, step, kExtraRows);
    if (!PayWork(e, PassWork(e, 2))) return;
    CopyCanvasToScratchA(e);
    const int32_t sx = step.words[kExtraColumns] + 1;
    const int32_t sy = step.words[kExtraRows] + 1;
    // Every row samples the same columns: (x * sx) mod width, stepped.
    std::vector<int32_t> columns(e.width);
    for (int32_t x = 0, c = 0; x < e.width; ++x) {
        columns[x] = c;
        c += sx;
        if (c >= e.width) c -= e.width;
    }
    for (int32_t y = 0, r = 0; y < e.height; ++y) {
        const uint32_t* src = e.pixelRow(e.scratchA, r);
        uint32_t* dst = e.pixelRow(e.canvas, y);
        for (int32_t x = 0; x < e.width; ++x) dst[x] = src[columns[x]];
        r += sy;
        if (r >= e.height) r -= e.height;
    }
}

void QuadMirror(Engine& e, Step& step) {
    ClampDeclared(e, step, kBlockX);
    ClampDeclared(e, step, kBlockY);
    // Under 2 pixels the offsets are not limited and the block would leave the image.
    if (e.width < 2 || e.height < 2) return;
    // A quarter of the image copied out, then every pixel written.
    if (!PayWork(e, PassWork(e, 2))) return;
    const int32_t hw = (e.width + 1) / 2;
    const int32_t hh = (e.height + 1) / 2;
    // The block starts one pixel right of and below the offsets.
    const int32_t blockLeft = step.words[kBlockX] + 1;
    const int32_t blockTop = step.words[kBlockY] + 1;
    uint32_t* block = reinterpret_cast<uint32_t*>(e.scratchA);
    for (int32_t r = 0; r < hh; ++r) {
        const uint32_t* src = e.pixelRow(e.canvas, blockTop + r) + blockLeft;
        std::copy(src, src + hw, block + static_cast<size_t>(r) * hw);
    }
    // Row r and its mirror row height - 1 - r are the same: the block row
    // followed by its reflection.
    for (int32_t r = 0; r < hh; ++r) {
        const uint32_t* v = block + static_cast<size_t>(r) * hw;
        uint32_t* top = e.pixelRow(e.canvas, r);
        std::copy(v, v + hw, top);
        std::reverse_copy(v, v + hw, top + e.width - hw);
        const int32_t mirror = e.height - 1 - r;
        if (mirror != r) std::copy(top, top + e.width, e.pixelRow(e.canvas, mirror));
    }
}

}  // namespace vyx
