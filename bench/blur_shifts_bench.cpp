// Blur filters, pixel shifts and seams at 1024 x 1024 with their default
// words, in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

// Each wrapper hands RunEffectBench an effect id and the tileable flag. RunEffectBench builds a
// fresh 1024 x 1024 engine per benchmark run, looks up the kind by that id and times RunEffect on
// the kind's default record.
void MedianDenoise(benchmark::State& s) { RunEffectBench(s, 36, false); }
void MotionBlur(benchmark::State& s) { RunEffectBench(s, 46, false); }
// This uses the same id as MotionBlur with tileable set, so the pair shows what the tileable path
// adds for one effect.
void MotionBlurTileable(benchmark::State& s) { RunEffectBench(s, 46, true); }
void SoftBlur(benchmark::State& s) { RunEffectBench(s, 57, false); }
void SoftBlurTileable(benchmark::State& s) { RunEffectBench(s, 57, true); }
// Gaussian, radius 5, strength 72: the blur of a typical photo script.
void SoftBlurGaussian(benchmark::State& s) { RunEffectBench(s, 57, false, {{3, 5}, {4, 72}, {5, 0}}); }
// Most wrappers give no overrides, so the default record is used unchanged, unlike
// SoftBlurGaussian above.
void ImageShift(benchmark::State& s) { RunEffectBench(s, 38, false); }
void NoiseWarp(benchmark::State& s) { RunEffectBench(s, 39, false); }
void NoiseWarpTileable(benchmark::State& s) { RunEffectBench(s, 39, true); }
void Mirror(benchmark::State& s) { RunEffectBench(s, 41, false); }
void ChannelShift(benchmark::State& s) { RunEffectBench(s, 44, false); }
void SeamlessEdges(benchmark::State& s) { RunEffectBench(s, 52, false); }

}  // namespace

// Each benchmark reports milliseconds per iteration. The MP/s counter set in RunRecordBench is a
// rate over the timed loop. A failed buffer allocation appears as a skipped row rather than a
// time.
BENCHMARK(MedianDenoise)->Unit(benchmark::kMillisecond);
BENCHMARK(MotionBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(MotionBlurTileable)->Unit(benchmark::kMillisecond);
BENCHMARK(SoftBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(SoftBlurTileable)->Unit(benchmark::kMillisecond);
BENCHMARK(SoftBlurGaussian)->Unit(benchmark::kMillisecond);
BENCHMARK(ImageShift)->Unit(benchmark::kMillisecond);
BENCHMARK(NoiseWarp)->Unit(benchmark::kMillisecond);
BENCHMARK(NoiseWarpTileable)->Unit(benchmark::kMillisecond);
BENCHMARK(Mirror)->Unit(benchmark::kMillisecond);
BENCHMARK(ChannelShift)->Unit(benchmark::kMillisecond);
BENCHMARK(SeamlessEdges)->Unit(benchmark::kMillisecond);
