// Runs one effect at 1024 x 1024 with its default words, in megapixels per second.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "engine/engine.h"
#include "engine/effect_kind.h"

namespace vyxbench {

constexpr int kSize = 1024;

// Each run starts from a canvas holding a varied test picture, so filters see
// realistic data rather than black.
inline void FillTestPicture(vyx::Engine& e) {
    for (int y = 0; y < e.height; ++y) {
        uint32_t* row = e.pixelRow(e.canvas, y);
        for (int x = 0; x < e.width; ++x) {
            row[x] = static_cast<uint32_t>(((x * 7 + y * 3) & 255) | (((x ^ y) & 255) << 8) | (((x * y) & 255) << 16));
        }
    }
}

// An engine with kSize x kSize buffers whose canvas holds the test picture,
// or null when the buffers cannot be had (the benchmark is then skipped).
inline std::unique_ptr<vyx::Engine> MakeBenchEngine(benchmark::State& state) {
    auto e = std::make_unique<vyx::Engine>();
    vyx::BuildLookupTables(e->tables);
    e->bufferCount = 1;
    e->randomMode = 1;
    if (!vyx::AllocateBuffers(*e, kSize, kSize)) {
        state.SkipWithError("no buffers");
        return nullptr;
    }
    FillTestPicture(*e);
    return e;
}

// Runs the record over the engine once per iteration, each with the work
// limit off: every effect pays for its passes, and a run-long budget would
// run out over the iterations.
inline void RunRecordBench(benchmark::State& state, vyx::Engine& e, vyx::Record& record, bool tileable = false) {
    for (auto _ : state) {
        e.drawingWorkLeft = vyx::kUnlimitedWork;
        vyx::RunEffect(e, record, tileable);
        benchmark::DoNotOptimize(e.canvas[0]);
    }
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSize * kSize / 1e6,
                                                benchmark::Counter::kIsRate);
}

// `words` replace default words, for effects whose defaults leave the image alone.
inline void RunEffectBench(benchmark::State& state, int32_t id, bool tileable,
                           std::initializer_list<std::pair<int, int32_t>> words = {}) {
    auto e = MakeBenchEngine(state);
    if (!e) return;
    vyx::Record record = vyx::DefaultRecord(*vyx::FindEffectKind(id));
    for (auto [index, value] : words) record[index] = value;
    RunRecordBench(state, *e, record, tileable);
}

}  // namespace vyxbench
