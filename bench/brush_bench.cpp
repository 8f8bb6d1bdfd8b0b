// Brush effects at 1024 x 1024 with their default words, in megapixels per second.
#include "effect_bench.h"

namespace {

using vyxbench::RunEffectBench;

// Every wrapper here keeps the default words of its kind. The only difference between them is the
// id looked up through FindEffectKind.
void BrushStrokes(benchmark::State& s) { RunEffectBench(s, 1, false); }
void BrushCircles(benchmark::State& s) { RunEffectBench(s, 2, false); }
void BrushRectangles(benchmark::State& s) { RunEffectBench(s, 3, false); }
void BrushCurves(benchmark::State& s) { RunEffectBench(s, 4, false); }
void BrushWalks(benchmark::State& s) { RunEffectBench(s, 37, false); }
void GridPatterns(benchmark::State& s) { RunEffectBench(s, 42, false); }
void BrushDots(benchmark::State& s) { RunEffectBench(s, 43, false); }
void BrushTrees(benchmark::State& s) { RunEffectBench(s, 58, false); }
void BrushMesh(benchmark::State& s) { RunEffectBench(s, 59, false); }
// This is the one tileable case in this file. It reuses id 59 so it can be read against BrushMesh.
void BrushMeshTileable(benchmark::State& s) { RunEffectBench(s, 59, true); }

}  // namespace

// Each registration reports in milliseconds. If MakeBenchEngine cannot allocate the buffers, that
// case is marked with SkipWithError("no buffers") and times nothing.
BENCHMARK(BrushStrokes)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushCircles)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushRectangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushWalks)->Unit(benchmark::kMillisecond);
BENCHMARK(GridPatterns)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushDots)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushTrees)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BrushMeshTileable)->Unit(benchmark::kMillisecond);
