// A wavefront over an image for in-place passes that read their neighbours
// the way a raster-order pass does: the pixel above and to the left already
// updated, the pixel below and to the right not yet. Rows are cut into bands
// of kWavefrontBandRows, and each band into blocks of kWavefrontBlockColumns;
// a band works on a block only once the band above has finished that block.
// Every pixel then reads exactly what one raster-order pass reads, so the
// bytes do not depend on the thread count.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "workers.h"

namespace vyx {

// Large enough that a band seldom waits or polls, small enough that the
// band below starts soon after the one above.
constexpr int32_t kWavefrontBandRows = 16;
constexpr int32_t kWavefrontBlockColumns = 256;

// Waits until `finished` passes `block`. A waiting thread sleeps rather than
// spins, leaving the core to the band it waits on when cores are short.
inline void WaitForBlock(const std::atomic<int32_t>& finished, int32_t block) {
    for (int32_t seen = finished.load(std::memory_order_acquire); seen <= block;
         seen = finished.load(std::memory_order_acquire)) {
        finished.wait(seen, std::memory_order_acquire);
    }
}

// Calls cell(rowBegin, rowEnd, columnBegin, columnEnd) over the image in an
// order equivalent to raster order for a pass that reads only its four direct
// neighbours (wrapped ones included): each cell must update its rows top down,
// each row left to right. Across a wrapped vertical edge the order holds
// too: the top band finishes a block before any band below starts it. On one
// thread the whole image is one cell.
template <typename CellBody>
void RasterWavefront(Engine& e, int32_t rows, int32_t columns, CellBody&& cell) {
    const int32_t bands = (rows + kWavefrontBandRows - 1) / kWavefrontBandRows;
    WorkerPool* pool = bands > 1 ? WorkersFor(e, int64_t{rows} * columns) : nullptr;
    if (!pool) {
        cell(int32_t{0}, rows, int32_t{0}, columns);
        return;
    }
    // Blocks each band has finished; a band waits on the one above. Each count
    // has a cache line of its own, so a band polling the one above does not
    // slow the band below it.
    struct alignas(64) Finished {
        std::atomic<int32_t> blocks{0};
    };
    const std::unique_ptr<Finished[]> finished(new Finished[bands]);
    struct Job {
        std::remove_reference_t<CellBody>& cell;
        Finished* finished;
        int32_t rows, columns;
    } job{cell, finished.get(), rows, columns};
    // Bands are handed out one at a time in order, so the band any thread
    // waits on has already been taken by a thread that is not waiting on it.
    pool->Run(bands, 1, [](void* context, int32_t begin, int32_t end) {
        Job& j = *static_cast<Job*>(context);
        for (int32_t b = begin; b < end; ++b) {
            const int32_t rowBegin = b * kWavefrontBandRows;
            const int32_t rowEnd = std::min(rowBegin + kWavefrontBandRows, j.rows);
            int32_t block = 0;
            for (int32_t x = 0; x < j.columns; x += kWavefrontBlockColumns, ++block) {
                if (b > 0) WaitForBlock(j.finished[b - 1].blocks, block);
                j.cell(rowBegin, rowEnd, x, std::min(x + kWavefrontBlockColumns, j.columns));
                j.finished[b].blocks.store(block + 1, std::memory_order_release);
                j.finished[b].blocks.notify_one();
            }
        }
    }, &job);
}

}  // namespace vyx
