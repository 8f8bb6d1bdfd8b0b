// Brush effects at 1024 x 1024 with their default words, in megapixels per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "engine/engine.h"
#include "engine/registry.h"

namespace {

constexpr int kSize = 1024;

void RunBrushEffect(benchmark::State& state, int32_t id, bool tileable) {
    auto e = std::make_unique<vyx::Engine>();
    vyx::BuildLookupTables(e->tables);
    e->bufferCount = 1;
    e->randomMode = 1;
    if (!vyx::AllocateBuffers(*e, kSize, kSize)) {
        state.SkipWithError("no buffers");
        return;
    }
    e->tileable = tileable;
    for (auto _ : state) {
        vyx::Record record = vyx::DefaultRecord(*vyx::FindEffectKind(id));
        e->current = &record;
        vyx::RunEffect(*e, record);
        benchmark::DoNotOptimize(e->canvas[0]);
    }
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSize * kSize / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BrushStrokes(benchmark::State& s) { RunBrushEffect(s, 1, false); }
void BrushCircles(benchmark::State& s) { RunBrushEffect(s, 2, false); }
void BrushRectangles(benchmark::State& s) { RunBrushEffect(s, 3, false); }
void BrushCurves(benchmark::State& s) { RunBrushEffect(s, 4, false); }
void BrushWalks(benchmark::State& s) { RunBrushEffect(s, 37, false); }
void GridPatterns(benchmark::State& s) { RunBrushEffect(s, 42, false); }
void BrushDots(benchmark::State& s) { RunBrushEffect(s, 43, false); }
void BrushTrees(benchmark::State& s) { RunBrushEffect(s, 58, false); }
void BrushMesh(benchmark::State& s) { RunBrushEffect(s, 59, false); }
void BrushMeshTileable(benchmark::State& s) { RunBrushEffect(s, 59, true); }

}  // namespace

BENCHMARK(BrushStrokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushCircles)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushRectangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushWalks)->Unit(benchmark::kMillisecond);
BENCHMARK(GridPatterns)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushDots)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushMeshTileable)->Unit(benchmark::kMillisecond);
