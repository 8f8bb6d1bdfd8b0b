// Noise octaves at 1024 x 1024 with default words, in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

void NoiseOctaves(benchmark::State& s) { RunEffectBench(s, 55, false); }
void NoiseOctavesTileable(benchmark::State& s) { RunEffectBench(s, 55, true); }

}  // namespace

BENCHMARK(NoiseOctaves)->Unit(benchmark::kMillisecond);
BENCHMARK(NoiseOctavesTileable)->Unit(benchmark::kMillisecond);
