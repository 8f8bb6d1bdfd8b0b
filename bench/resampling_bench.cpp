// Zoom, rotate, shear and kaleidoscope at 1024 x 1024 with their default
// words, in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

void Kaleidoscope(benchmark::State& s) { RunEffectBench(s, 49, false); }
void Zoom(benchmark::State& s) { RunEffectBench(s, 50, false); }
void Rotate(benchmark::State& s) { RunEffectBench(s, 51, false); }
void Shear(benchmark::State& s) { RunEffectBench(s, 54, false); }

}  // namespace

BENCHMARK(Kaleidoscope)->Unit(benchmark::kMillisecond);
BENCHMARK(Zoom)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate)->Unit(benchmark::kMillisecond);
BENCHMARK(Shear)->Unit(benchmark::kMillisecond);
