// Tone filters at 1024 x 1024 with their default words, in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

// These run the kinds' default records with no overrides. The bool is always false here, so no
// tileable path is timed.
void Gamma(benchmark::State& s) { RunEffectBench(s, 9, false); }
void ChannelGains(benchmark::State& s) { RunEffectBench(s, 10, false); }
void TintedGreyscale(benchmark::State& s) { RunEffectBench(s, 28, false); }
void Invert(benchmark::State& s) { RunEffectBench(s, 29, false); }
void Contrast(benchmark::State& s) { RunEffectBench(s, 31, false); }

}  // namespace

// Reported in milliseconds, with MP/s computed over 1024 x 1024 pixels per iteration.
BENCHMARK(Gamma)->Unit(benchmark::kMillisecond);
BENCHMARK(ChannelGains)->Unit(benchmark::kMillisecond);
BENCHMARK(TintedGreyscale)->Unit(benchmark::kMillisecond);
BENCHMARK(Invert)->Unit(benchmark::kMillisecond);
BENCHMARK(Contrast)->Unit(benchmark::kMillisecond);
