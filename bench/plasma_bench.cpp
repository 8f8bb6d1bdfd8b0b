// Plasma clouds at 1024 x 1024 with default words, in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

void PlasmaClouds(benchmark::State& s) { RunEffectBench(s, 5, false); }
void PlasmaCloudsTileable(benchmark::State& s) { RunEffectBench(s, 5, true); }

}  // namespace

BENCHMARK(PlasmaClouds)->Unit(benchmark::kMillisecond);
BENCHMARK(PlasmaCloudsTileable)->Unit(benchmark::kMillisecond);
