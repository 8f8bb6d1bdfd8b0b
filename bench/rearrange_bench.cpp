// Rearrangements at 1024 x 1024 with their default words, in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

void MiniTiles(benchmark::State& s) { RunEffectBench(s, 17, false); }
void QuadMirror(benchmark::State& s) { RunEffectBench(s, 18, false); }

}  // namespace

BENCHMARK(MiniTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(QuadMirror)->Unit(benchmark::kMillisecond);
