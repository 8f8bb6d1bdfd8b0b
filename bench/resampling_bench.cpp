// Zoom, rotate, shear and kaleidoscope at 1024 x 1024, in megapixels per
// second: with their default words, and with the words that make each do
// its real work (a turn, a bilinear zoom, both shears, the other set).
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

void Kaleidoscope(benchmark::State& s) { RunEffectBench(s, 49, false); }
void Zoom(benchmark::State& s) { RunEffectBench(s, 50, false); }
void Rotate(benchmark::State& s) { RunEffectBench(s, 51, false); }
void Shear(benchmark::State& s) { RunEffectBench(s, 54, false); }

void KaleidoscopeTriangular(benchmark::State& s) { RunEffectBench(s, 49, false, {{5, 4}, {6, 1}}); }
void ZoomNearest150(benchmark::State& s) { RunEffectBench(s, 50, false, {{3, 150}}); }
void ZoomBilinear150(benchmark::State& s) { RunEffectBench(s, 50, false, {{3, 150}, {7, 1}}); }
void Rotate30(benchmark::State& s) { RunEffectBench(s, 51, false, {{3, 30}}); }
void Rotate30Zoom70(benchmark::State& s) { RunEffectBench(s, 51, false, {{3, 30}, {4, 70}}); }
void ShearBoth(benchmark::State& s) { RunEffectBench(s, 54, false, {{3, 300}, {4, -200}}); }
void ShearBothTileable(benchmark::State& s) { RunEffectBench(s, 54, true, {{3, 300}, {4, -200}}); }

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
