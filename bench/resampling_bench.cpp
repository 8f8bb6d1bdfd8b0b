// Zoom, rotate, shear and kaleidoscope at 1024 x 1024, in megapixels per
// second: with their default words, and with the words that make each do
// its real work (a turn, a bilinear zoom, both shears, the other set).
#include <utility>
#include <vector>

#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

void RunWithWords(benchmark::State& state, int32_t id, std::vector<std::pair<int, int32_t>> words,
                  bool tileable = false) {
    auto e = std::make_unique<vyx::Engine>();
    vyx::BuildLookupTables(e->tables);
    e->bufferCount = 1;
    if (!vyx::AllocateBuffers(*e, vyxbench::kSize, vyxbench::kSize)) {
        state.SkipWithError("no buffers");
        return;
    }
    vyxbench::FillTestPicture(*e);
    e->tileable = tileable;
    for (auto _ : state) {
        vyx::Record record = vyx::DefaultRecord(*vyx::FindEffectKind(id));
        for (auto [index, value] : words) record[index] = value;
        e->current = &record;
        vyx::RunEffect(*e, record);
        benchmark::DoNotOptimize(e->canvas[0]);
    }
    state.counters["MP/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * vyxbench::kSize * vyxbench::kSize / 1e6, benchmark::Counter::kIsRate);
}

void Kaleidoscope(benchmark::State& s) { RunEffectBench(s, 49, false); }
void Zoom(benchmark::State& s) { RunEffectBench(s, 50, false); }
void Rotate(benchmark::State& s) { RunEffectBench(s, 51, false); }
void Shear(benchmark::State& s) { RunEffectBench(s, 54, false); }

void KaleidoscopeTriangular(benchmark::State& s) { RunWithWords(s, 49, {{5, 4}, {6, 1}}); }
void ZoomNearest150(benchmark::State& s) { RunWithWords(s, 50, {{3, 150}}); }
void ZoomBilinear150(benchmark::State& s) { RunWithWords(s, 50, {{3, 150}, {7, 1}}); }
void Rotate30(benchmark::State& s) { RunWithWords(s, 51, {{3, 30}}); }
void Rotate30Zoom70(benchmark::State& s) { RunWithWords(s, 51, {{3, 30}, {4, 70}}); }
void ShearBoth(benchmark::State& s) { RunWithWords(s, 54, {{3, 300}, {4, -200}}); }
void ShearBothTileable(benchmark::State& s) { RunWithWords(s, 54, {{3, 300}, {4, -200}}, true); }

}  // namespace

BENCHMARK(Kaleidoscope)->Unit(benchmark::kMillisecond);
BENCHMARK(Zoom)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate)->Unit(benchmark::kMillisecond);
BENCHMARK(Shear)->Unit(benchmark::kMillisecond);
BENCHMARK(KaleidoscopeTriangular)->Unit(benchmark::kMillisecond);
BENCHMARK(ZoomNearest150)->Unit(benchmark::kMillisecond);
BENCHMARK(ZoomBilinear150)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate30)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate30Zoom70)->Unit(benchmark::kMillisecond);
BENCHMARK(ShearBoth)->Unit(benchmark::kMillisecond);
BENCHMARK(ShearBothTileable)->Unit(benchmark::kMillisecond);
