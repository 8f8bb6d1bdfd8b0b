// Neighbourhood filters at 1024 x 1024 with their default words, in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

void EdgeBrighten(benchmark::State& s) { RunEffectBench(s, 19, false); }
// It sets words 4 and 5 of the default record to 1 and leaves every other word as the kind defines
// it, so it compares directly with EdgeBrighten.
void EdgeBrightenOffsetOne(benchmark::State& s) { RunEffectBench(s, 19, false, {{4, 1}, {5, 1}}); }
void Dilate(benchmark::State& s) { RunEffectBench(s, 25, false); }
// The tileable variants reuse the id of the line above with the flag set. That flag is passed
// straight to RunEffect.
void DilateTileable(benchmark::State& s) { RunEffectBench(s, 25, true); }
void Erode(benchmark::State& s) { RunEffectBench(s, 26, false); }
void Emboss(benchmark::State& s) { RunEffectBench(s, 27, false); }
void EmbossTileable(benchmark::State& s) { RunEffectBench(s, 27, true); }

}  // namespace

// All rows are in milliseconds per iteration, next to the MP/s rate.
BENCHMARK(EdgeBrighten)->Unit(benchmark::kMillisecond);
BENCHMARK(EdgeBrightenOffsetOne)->Unit(benchmark::kMillisecond);
BENCHMARK(Dilate)->Unit(benchmark::kMillisecond);
BENCHMARK(DilateTileable)->Unit(benchmark::kMillisecond);
BENCHMARK(Erode)->Unit(benchmark::kMillisecond);
BENCHMARK(Emboss)->Unit(benchmark::kMillisecond);
BENCHMARK(EmbossTileable)->Unit(benchmark::kMillisecond);
