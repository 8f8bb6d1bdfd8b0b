// Overlay layers and colour streaks at 1024 x 1024 with their default words,
// in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::kSize;
using vyxbench::RunEffectBench;

// An image layer carrying a picture of `reference` x `reference` pixels: a
// plain copy at the canvas's size, resampled at any other.
void RunImageLayerBench(benchmark::State& state, int32_t id, int reference) {
    auto e = vyxbench::MakeBenchEngine(state);
    if (!e) return;
    e->referenceWidth = reference;
    e->referenceHeight = reference;
    vyx::Record record = vyx::DefaultRecord(*vyx::FindEffectKind(id));
    for (int y = 0; y < reference; ++y) {
        for (int x = 0; x < reference; ++x) record.push_back(((x * 7 + y * 3) & 255) | ((x ^ y) & 255) << 8);
    }
    vyxbench::RunRecordBench(state, *e, record);
}

void ImageLayer(benchmark::State& s) { RunImageLayerBench(s, 40, kSize); }
void ImageLayerScaled(benchmark::State& s) { RunImageLayerBench(s, 40, 640); }
void ImageLayer2(benchmark::State& s) { RunImageLayerBench(s, 47, kSize); }
void GradientLight(benchmark::State& s) { RunEffectBench(s, 48, false); }
void Border(benchmark::State& s) { RunEffectBench(s, 53, false); }
void ColourStreaks(benchmark::State& s) { RunEffectBench(s, 56, false); }

}  // namespace

BENCHMARK(ImageLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(ImageLayerScaled)->Unit(benchmark::kMillisecond);
BENCHMARK(ImageLayer2)->Unit(benchmark::kMillisecond);
BENCHMARK(GradientLight)->Unit(benchmark::kMillisecond);
BENCHMARK(Border)->Unit(benchmark::kMillisecond);
BENCHMARK(ColourStreaks)->Unit(benchmark::kMillisecond);
