// Whole-pixel moves and seams: image shift, mirror, channel shift, noise warp
// and seamless edges. No resampling: every pixel comes from one source pixel.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "shifts_kinds.h"
#include "transforms.h"

namespace vyx {
namespace {

enum ImageShiftWords { kShiftX = WordIndex(kinds::kImageShift, "x"), kShiftY = WordIndex(kinds::kImageShift, "y") };
enum MirrorWords {
    kFlipAcross = WordIndex(kinds::kMirror, "left-right"),
    kFlipDown = WordIndex(kinds::kMirror, "top-bottom"),
};
// A pair of words per channel: x offset, then y offset.
enum ChannelShiftWords {
    kRedShift = WordIndex(kinds::kChannelShift, "red-x"),
    kGreenShift = WordIndex(kinds::kChannelShift, "green-x"),
    kBlueShift = WordIndex(kinds::kChannelShift, "blue-x"),
};
enum NoiseWarpWords {
    kWarpSeed = WordIndex(kinds::kNoiseWarp, "seed"),
    kWarpRange = WordIndex(kinds::kNoiseWarp, "range"),
    kWarpSmoothing = WordIndex(kinds::kNoiseWarp, "smoothing"),
};
enum SeamlessEdgeWords { kBandWidth = WordIndex(kinds::kSeamlessEdges, "band") };

// Work of one pixel of a noise warp's smoothing pass (both maps) and of its
// displacement, in units of about one pixel update.
constexpr int64_t kWorkPerSmoothedPixel = 3;
constexpr int64_t kWorkPerDisplacedPixel = 2;

// Noise warp displacements are signed bytes, so a source lies at most this
// far from its pixel.
constexpr int32_t kMaxDisplacement = 128;

// A run of `count` indexes from `to` on that take index i + shift.
struct Run {
    int32_t to = 0;
    int32_t from = 0;
    int32_t count = 0;
};

// The runs of a line of `size` shifted by `shift` (|shift| < size): the part
// whose source lies inside, and with wrapping the part that comes round from
// the other end. Without wrapping that part has no source.
struct ShiftRuns {
    Run inside;
    Run wrapped;
};

ShiftRuns RunsOfShift(int32_t size, int32_t shift, bool wrap) {
    ShiftRuns runs;
    if (shift >= 0) {
        runs.inside = {0, shift, size - shift};
        if (wrap) runs.wrapped = {size - shift, 0, shift};
    } else {
        runs.inside = {-shift, 0, size + shift};
        if (wrap) runs.wrapped = {0, size + shift, -shift};
    }
    return runs;
}

// Calls fn(to, from, count) for each run that has pixels.
template <typename Fn>
void ForEachRun(const ShiftRuns& runs, Fn fn) {
    for (const Run& r : {runs.inside, runs.wrapped}) {
        if (r.count > 0) fn(r.to, r.from, r.count);
    }
}

// One channel byte (0 blue, 1 green, 2 red) of the canvas taken from the copy
// in scratch A shifted by the offset words from `first` on, clamped and
// written back.
void ShiftChannel(Engine& e, std::span<int32_t> words, int first, int channel, bool wrap) {
    ClampDeclared(e, words, first);
    ClampDeclared(e, words, first + 1);
    const ShiftRuns columns = RunsOfShift(e.width, words[first], wrap);
    ForEachRun(RunsOfShift(e.height, words[first + 1], wrap), [&](int32_t toRow, int32_t fromRow, int32_t rows) {
        for (int32_t i = 0; i < rows; ++i) {
            uint8_t* out = e.canvas + e.rowOffset[toRow + i] + channel;
            const uint8_t* in = e.scratchA + e.rowOffset[fromRow + i] + channel;
            ForEachRun(columns, [&](int32_t to, int32_t from, int32_t count) {
                for (int32_t x = 0; x < count; ++x) out[4 * (to + x)] = in[4 * (from + x)];
            });
        }
    });
}

// ---- Noise warp ----

// Source index s (a pixel index minus a displacement) of every value it can
// take, -kMaxDisplacement + 1 .. size + kMaxDisplacement - 1, stored at
// s + kMaxDisplacement: wrapped into the line, or -1 when outside.
std::vector<int32_t> DisplacedIndexes(int32_t size, bool wrap) {
    std::vector<int32_t> table(size + 2 * kMaxDisplacement);
    for (int32_t k = 0; k < static_cast<int32_t>(table.size()); ++k) {
        const int32_t s = k - kMaxDisplacement;
        if (wrap) {
            table[k] = (s % size + size) % size;
        } else {
            table[k] = s >= 0 && s < size ? s : -1;
        }
    }
    return table;
}

int8_t Smoothed(int8_t centre, int32_t down, int32_t up, int32_t right, int32_t left) {
    return static_cast<int8_t>((centre + (down + up + right + left) / 4) / 2);
}

// One row of a map and its neighbour rows for a smoothing pass; neighbours
// past an edge wrap or are the pixel itself.
struct MapRow {
    MapRow(int8_t* map, int32_t y, int32_t width, int32_t height, bool wrap)
        : row(map + static_cast<size_t>(y) * width),
          up(map + static_cast<size_t>(y > 0 ? y - 1 : (wrap ? height - 1 : y)) * width),
          down(map + static_cast<size_t>(y + 1 < height ? y + 1 : (wrap ? 0 : y)) * width) {}

    // Pixel x with its left and right neighbours; notes whether it changed.
    void Update(int32_t x, int32_t left, int32_t right) {
        const int8_t value = Smoothed(row[x], down[x], up[x], right, left);
        changed |= value != row[x];
        row[x] = value;
    }

    int8_t* row;
    const int8_t* up;
    const int8_t* down;
    bool changed = false;
};

// One in-place smoothing pass over both maps, pixel by pixel. The maps do not
// read each other, but updating them side by side lets the two chains of
// dependent updates run in parallel. Returns whether any value changed.
bool SmoothPass(int8_t* mx, int8_t* my, int32_t width, int32_t height, bool wrap) {
    bool changed = false;
    const int32_t last = width - 1;
    for (int32_t y = 0; y < height; ++y) {
        MapRow rx(mx, y, width, height, wrap);
        MapRow ry(my, y, width, height, wrap);
        for (MapRow* m : {&rx, &ry}) m->Update(0, wrap ? m->row[last] : m->row[0], last > 0 ? m->row[1] : m->row[0]);
        for (int32_t x = 1; x < last; ++x) {
            rx.Update(x, rx.row[x - 1], rx.row[x + 1]);
            ry.Update(x, ry.row[x - 1], ry.row[x + 1]);
        }
        if (last > 0) {
            for (MapRow* m : {&rx, &ry}) m->Update(last, m->row[last - 1], wrap ? m->row[0] : m->row[last]);
        }
        changed |= rx.changed || ry.changed;
    }
    return changed;
}

// A pass that changes nothing leaves maps that every later pass leaves as
// they are, so pass counts end there; random maps get there within some tens
// of passes. Each pass is paid from the run's work budget, which bounds
// hostile counts on maps that might never settle.
void SmoothMaps(Engine& e, int8_t* mx, int8_t* my, int32_t passes, bool wrap) {
    for (int32_t pass = 0; pass < passes && PayWork(e, PassWork(e, kWorkPerSmoothedPixel)); ++pass) {
        if (!SmoothPass(mx, my, e.width, e.height, wrap)) return;
    }
}

void Displace(Engine& e, const int8_t* mx, const int8_t* my, bool wrap) {
    const std::vector<int32_t> columns = DisplacedIndexes(e.width, wrap);
    const std::vector<int32_t> rows = DisplacedIndexes(e.height, wrap);
    for (int32_t y = 0; y < e.height; ++y) {
        uint32_t* out = e.pixelRow(e.canvas, y);
        const size_t first = static_cast<size_t>(y) * e.width;
        for (int32_t x = 0; x < e.width; ++x) {
            const int32_t sx = columns[x - mx[first + x] + kMaxDisplacement];
            const int32_t sy = rows[y - my[first + x] + kMaxDisplacement];
            if (sx < 0 || sy < 0) continue;  // outside: the pixel keeps its colour
            out[x] = (e.pixelRow(e.scratchA, sy)[sx] & kColourMask) | (out[x] & ~kColourMask);
        }
    }
}

// ---- Seamless edges ----

// Blend levels of bands 0 .. count - 1: trunc(a) with a growing by 255 / L
// (single precision) per band from 0.
std::vector<int32_t> BandLevels(int32_t bandWidth, int32_t count) {
    const float step = 255.0f / static_cast<float>(bandWidth);
    std::vector<int32_t> levels(count);
    double a = 0;
    for (int32_t k = 0; k < count; ++k) {
        levels[k] = static_cast<int32_t>(a);
        a += step;
    }
    return levels;
}

// Pixel `to` takes on pixel `toward` by level m: to + ((toward - to) m) / 256
// per byte 0-2, where a level of 0 copies `toward`.
void BlendToward(uint8_t* to, const uint8_t* toward, int32_t m) {
    for (int c = 0; c < 3; ++c) to[c] = static_cast<uint8_t>(toward[c] + ((to[c] - toward[c]) * m) / 256);
}

}  // namespace

void ImageShift(Engine& e, Step& step) {
    if (!e.canvas) return;
    ClampDeclared(e, step, kShiftX);
    ClampDeclared(e, step, kShiftY);
    // The copy, the clearing and the shifted pass.
    if (!PayWork(e, PassWork(e, 3))) return;
    CopyCanvasToScratchA(e);
    ClearImage(e, e.canvas);
    const ShiftRuns columns = RunsOfShift(e.width, step.words[kShiftX], step.tileable);
    const ShiftRuns bands = RunsOfShift(e.height, step.words[kShiftY], step.tileable);
    ForEachRun(bands, [&](int32_t toRow, int32_t fromRow, int32_t rows) {
        for (int32_t i = 0; i < rows; ++i) {
            uint32_t* out = e.pixelRow(e.canvas, toRow + i);
            const uint32_t* in = e.pixelRow(e.scratchA, fromRow + i);
            ForEachRun(columns, [&](int32_t to, int32_t from, int32_t count) {
                for (int32_t x = 0; x < count; ++x) out[to + x] = in[from + x] & kColourMask;
            });
        }
    });
}

// Only the value 1 selects a flip.
void Mirror(Engine& e, Step& step) {
    if (!e.canvas) return;
    // A copy and a pass for each flip.
    const int32_t flips = (step.words[kFlipAcross] == 1 ? 1 : 0) + (step.words[kFlipDown] == 1 ? 1 : 0);
    if (!PayWork(e, PassWork(e, 2 * flips))) return;
    if (step.words[kFlipAcross] == 1) {
        CopyCanvasToScratchA(e);
        for (int32_t y = 0; y < e.height; ++y) {
            uint32_t* out = e.pixelRow(e.canvas, y);
            const uint32_t* in = e.pixelRow(e.scratchA, y);
            for (int32_t x = 0; x < e.width; ++x) {
                out[x] = (in[e.width - 1 - x] & kColourMask) | (in[x] & ~kColourMask);
            }
        }
    }
    if (step.words[kFlipDown] == 1) {
        CopyCanvasToScratchA(e);
        for (int32_t y = 0; y < e.height; ++y) {
            std::memcpy(e.pixelRow(e.canvas, y), e.pixelRow(e.scratchA, e.height - 1 - y),
                        4 * static_cast<size_t>(e.width));
        }
    }
}

// Where a channel's source is outside the image (no wrapping), that channel
// keeps its own value.
void ChannelShift(Engine& e, Step& step) {
    // The copy and a pass for each channel.
    if (!e.canvas || !PayWork(e, PassWork(e, 4))) return;
    CopyCanvasToScratchA(e);
    ShiftChannel(e, step.words, kRedShift, 2, step.tileable);
    ShiftChannel(e, step.words, kGreenShift, 1, step.tileable);
    ShiftChannel(e, step.words, kBlueShift, 0, step.tileable);
}

// Maps that cannot be allocated fail the run (out of memory): an image
// without its warp must not pass for a finished one.
void NoiseWarp(Engine& e, Step& step) {
    if (!e.canvas) return;
    ClampDeclared(e, step, kWarpRange);
    const int32_t range = step.words[kWarpRange];
    // The copy, two draws for every pixel and the displacement; the smoothing
    // passes pay one by one.
    if (!PayWork(e, PassWork(e, 1 + 2 * kWorkPerDraw + kWorkPerDisplacedPixel))) return;
    SeedRandom(e, step.words[kWarpSeed]);
    CopyCanvasToScratchA(e);
    const size_t count = static_cast<size_t>(e.width) * static_cast<size_t>(e.height);
    std::unique_ptr<int8_t[]> mx(new int8_t[count]);
    std::unique_ptr<int8_t[]> my(new int8_t[count]);
    // Displacements keep their low 8 bits, so large ones wrap around.
    for (size_t i = 0; i < count; ++i) {
        mx[i] = static_cast<int8_t>(range / 2 - RandomBelow(e, range));
        my[i] = static_cast<int8_t>(range / 2 - RandomBelow(e, range));
    }
    SmoothMaps(e, mx.get(), my.get(), step.words[kWarpSmoothing], step.tileable);
    Displace(e, mx.get(), my.get(), step.tileable);
}

// The bottom band takes on the top rows, then the left band takes on the right
// columns. The bands are limited by the larger side, so on oblong images the
// row pass stops at the height and the column pass at the width.
void SeamlessEdges(Engine& e, Step& step) {
    if (!e.canvas) return;
    ClampDeclared(e, step, kBandWidth);
    const int32_t bandWidth = step.words[kBandWidth];
    if (bandWidth <= 0) return;
    const int32_t rows = std::min(bandWidth, e.height);
    const int32_t columns = std::min(bandWidth, e.width);
    // Each pixel of the bands, two units for its three channels.
    if (!PayWork(e, 2 * (int64_t{rows} * e.width + int64_t{e.height} * columns))) return;
    const std::vector<int32_t> levels = BandLevels(bandWidth, std::max(rows, columns));
    for (int32_t k = 0; k < rows; ++k) {
        uint8_t* bottom = e.canvas + e.rowOffset[e.height - 1 - k];
        const uint8_t* top = e.canvas + e.rowOffset[k];
        for (int32_t x = 0; x < e.width; ++x) BlendToward(bottom + 4 * x, top + 4 * x, levels[k]);
    }
    for (int32_t y = 0; y < e.height; ++y) {
        uint8_t* row = e.canvas + e.rowOffset[y];
        for (int32_t k = 0; k < columns; ++k) BlendToward(row + 4 * k, row + 4 * (e.width - 1 - k), levels[k]);
    }
}

}  // namespace vyx
