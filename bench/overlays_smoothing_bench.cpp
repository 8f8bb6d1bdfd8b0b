// Generated overlays and smoothing filters at 1024 x 1024 with their default
// words, in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

// Each wrapper runs its id with default words. The Tileable twins pass true as the tileable flag
// to RunEffect.
void GlowSpots(benchmark::State& s) { RunEffectBench(s, 20, false); }
void GlowSpotsTileable(benchmark::State& s) { RunEffectBench(s, 20, true); }
void BlockNoise(benchmark::State& s) { RunEffectBench(s, 21, false); }
void WavePattern(benchmark::State& s) { RunEffectBench(s, 24, false); }
void Blur(benchmark::State& s) { RunEffectBench(s, 7, false); }
// This is the same id as Blur with tileable set, so the two rows differ only in that flag.
void BlurTileable(benchmark::State& s) { RunEffectBench(s, 7, true); }
void Sharpen(benchmark::State& s) { RunEffectBench(s, 35, false); }
void ThresholdBand(benchmark::State& s) { RunEffectBench(s, 30, false); }

}  // namespace

// Every case is timed over the same test picture that FillTestPicture writes. Because of that,
// filters see varied data rather than a black canvas.
BENCHMARK(GlowSpots)->Unit(benchmark::kMillisecond);
BENCHMARK(GlowSpotsTileable)->Unit(benchmark::kMillisecond);
BENCHMARK(BlockNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(WavePattern)->Unit(benchmark::kMillisecond);
BENCHMARK(Blur)->Unit(benchmark::kMillisecond);
BENCHMARK(BlurTileable)->Unit(benchmark::kMillisecond);
BENCHMARK(Sharpen)->Unit(benchmark::kMillisecond);
BENCHMARK(ThresholdBand)->Unit(benchmark::kMillisecond);
