// Displacement warps and height effects at 1024 x 1024 with their default
// words, in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

// Each wrapper times one id at its default words on a freshly filled 1024 x 1024 canvas.
void SineWarp(benchmark::State& s) { RunEffectBench(s, 13, false); }
void BrightnessWarp(benchmark::State& s) { RunEffectBench(s, 14, false); }
void Ripple(benchmark::State& s) { RunEffectBench(s, 16, false); }
void HeightExtrude(benchmark::State& s) { RunEffectBench(s, 22, false); }
void LightRelief(benchmark::State& s) { RunEffectBench(s, 23, false); }
// This is id 23 again with tileable set, the only tileable case in this file.
void LightReliefTileable(benchmark::State& s) { RunEffectBench(s, 23, true); }

}  // namespace

// Rows are in milliseconds per iteration, with the MP/s rate beside them.
BENCHMARK(SineWarp)->Unit(benchmark::kMillisecond);
BENCHMARK(BrightnessWarp)->Unit(benchmark::kMillisecond);
BENCHMARK(Ripple)->Unit(benchmark::kMillisecond);
BENCHMARK(HeightExtrude)->Unit(benchmark::kMillisecond);
BENCHMARK(LightRelief)->Unit(benchmark::kMillisecond);
BENCHMARK(LightReliefTileable)->Unit(benchmark::kMillisecond);
