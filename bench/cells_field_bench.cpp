// Swirl cells, bulge cells and the colour field at 1024 x 1024 with their
// default words, in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

void SwirlCells(benchmark::State& s) { RunEffectBench(s, 6, false); }
void BulgeCells(benchmark::State& s) { RunEffectBench(s, 45, false); }
void ColourField(benchmark::State& s) { RunEffectBench(s, 11, false); }
void ColourFieldTileable(benchmark::State& s) { RunEffectBench(s, 11, true); }

}  // namespace

BENCHMARK(SwirlCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BulgeCells)->Unit(benchmark::kMillisecond);
BENCHMARK(ColourField)->Unit(benchmark::kMillisecond);
BENCHMARK(ColourFieldTileable)->Unit(benchmark::kMillisecond);
