// Time per work unit: each record below, the dearest words of its kind that
// this file knows, runs at 1000 x 1000 on one thread with the work limit off,
// and reports the units it paid and its time per unit. The work limit bounds
// a script's time by its budget times the largest time per unit, so a charge
// that falls behind its work shows here as an outlier.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "effect_bench.h"
#include "engine/engine.h"
#include "engine/effect_kind.h"
#include "engine/script_format.h"

namespace {

// This gives 1000 x 1000, one million pixels per run, instead of the 1024 used in effect_bench.h.
constexpr int kSide = 1000;
// This is 2^31 - 1, the largest int32_t. Cases put it into a word to push that setting to its top.
constexpr int kMost = 2147483647;

// Describes one registered benchmark: its name, the effect id, (index, value) overrides written
// over the kind's default record, and the tileable flag passed to RunEffect.
struct Case {
    const char* name;
    int32_t id;
    std::vector<std::pair<int, int32_t>> words;
    bool tileable = false;
};

// Each entry becomes its own benchmark under name. Several ids appear more than once, for example
// 56 and 57, so the units charged can be compared across different words for one kind.
const Case kCases[] = {
    {"strokes_radius_1", 1, {{3, 5}, {4, 200000}, {5, 100}}},
    {"strokes_radius_32", 1, {{3, 5}, {4, 2000}, {5, 100}, {7, 32}}},
    {"circles_radius_1", 2, {{3, 5}, {4, 200000}}},
    {"circles_filled", 2, {{3, 5}, {4, 2000}, {7, 4}, {16, 1}}},
    {"circles_filled_brush_2", 2, {{3, 5}, {4, 2000}, {7, 2}, {16, 1}}},
    {"circles_filled_brush_3", 2, {{3, 5}, {4, 2000}, {7, 3}, {16, 1}}},
    {"circles_filled_brush_8", 2, {{3, 5}, {4, 2000}, {7, 8}, {16, 1}}},
    {"circles_filled_brush_4_tiled", 2, {{3, 5}, {4, 2000}, {7, 4}, {16, 1}}, true},
    {"circles_radius_1_tiled", 2, {{3, 5}, {4, 200000}}, true},
    {"strokes_radius_2", 1, {{3, 5}, {4, 20000}, {5, 100}, {7, 2}}},
    {"strokes_radius_4", 1, {{3, 5}, {4, 20000}, {5, 100}, {7, 4}}},
    {"dots_radius_3", 43, {{3, 5}, {4, 2000000}, {5, 3}}},
    {"streaks_tiled", 56, {{3, 5}, {4, 100}, {5, 60}}, true},
    {"streaks_long", 56, {{3, 5}, {4, 20}, {5, 999}}},
    {"streaks_fade", 56, {{3, 5}, {4, 100}, {5, 60}, {7, 1}}},
    {"streaks_10", 56, {{3, 5}, {4, 100}, {5, 10}}},
    {"rectangles_filled", 3, {{3, 5}, {4, 2000}, {16, 1}}},
    {"curves", 4, {{3, 5}, {4, 200}, {5, 256}, {6, 256}}},
    {"walks", 37, {{3, 5}, {4, 20000}}},
    {"dots_radius_1", 43, {{3, 5}, {4, 2000000}, {5, 1}}},
    {"trees", 58, {{3, 5}, {4, 200}, {6, 10}}},
    {"mesh_cell_1", 59, {{3, 5}, {4, 1}, {5, 0}, {6, 1}, {7, 1}}},
    {"grid_dots_inverted", 42, {{3, 250}, {4, 250}, {6, 5}, {12, 0}, {13, 1}}},
    {"plasma", 5, {{3, 5}}},
    {"swirl_cells", 6, {{3, 200}, {4, 8}, {5, 8}, {7, 1}}},
    {"bulge_cells", 45, {{3, 200}, {4, 8}, {5, 8}, {7, 1}}},
    {"blur_20_passes", 7, {{3, 10}, {4, 10}}},
    {"clear", 8, {}},
    {"gamma", 9, {{3, 45}}},
    {"channel_gains", 10, {{3, 150}, {4, 80}, {5, 20}}},
    {"colour_field_cosine", 11, {{3, 5}, {4, 1}, {5, 1}}},
    {"colour_field_bicubic", 11, {{3, 5}, {4, 1}, {5, 1}, {14, 2}}},
    {"colour_field_luminosity", 11, {{3, 5}, {6, 200}, {14, 0}, {12, 10}}},
    {"store", 12, {}},
    {"sine_warp", 13, {{3, 40}, {4, 30}, {5, 9}, {6, 7}}},
    {"sine_warp_flat", 13, {{3, 0}, {4, 0}}},
    {"sine_warp_all_edges_wrapped", 13, {{3, 1000}, {4, 1000}, {5, 9}, {6, 7}, {9, 1}}},
    {"sine_warp_all_edges_clamped", 13, {{3, 1000}, {4, 1000}, {5, 9}, {6, 7}, {9, 0}}},
    {"brightness_warp", 14, {{3, 40}, {4, 30}}},
    {"brightness_warp_all_edges", 14, {{3, 500}, {4, 500}, {7, 1}}},
    {"ripple_far", 16, {{3, 2147483647}, {4, 30}, {5, 1}}},
    {"composite_layer", 15, {{3, 200}}},
    {"composite_layer_colour", 15, {{3, 200}, {6, 11}}},
    {"ripple", 16, {{3, 400}, {4, 30}}},
    {"mini_tiles", 17, {{3, 3}, {4, 2}}},
    {"quad_mirror", 18, {{3, 10}, {4, 5}}},
    {"edge_brighten", 19, {{3, 40}, {4, 3}, {5, 2}}},
    {"glow_spots_small", 20, {{3, 5}, {4, 2000000}, {5, 1}, {6, 0}}},
    {"glow_spots", 20, {{3, 5}, {4, 2000}}},
    {"block_noise_1x1", 21, {{4, 1}, {5, 1}, {6, 0}}},
    {"height_extrude", 22, {{3, 1}}},
    {"light_relief", 23, {{3, 4}, {4, 120}, {5, 60}, {7, 2}}},
    {"wave_pattern", 24, {{3, 7}, {4, 5}, {5, 60}, {6, 90}}},
    {"dilate_100_passes", 25, {{3, 100}}},
    {"emboss", 27, {{4, 3}, {5, 2}}},
    {"tinted_greyscale", 28, {{3, 300}, {4, 200}, {5, 100}}},
    {"invert", 29, {}},
    {"threshold_band", 30, {{3, 40}, {4, 150}, {5, 3}}},
    {"contrast", 31, {{3, 150}}},
    {"hsv_scale", 32, {{3, 90}, {4, 150}, {5, 80}}},
    {"composite_canvas_onto_layer", 33, {{3, 200}, {6, 10}}},
    {"swap", 34, {}},
    {"sharpen", 35, {{3, 80}, {4, 2}, {5, 4}}},
    {"median", 36, {}},
    {"image_shift", 38, {{3, 7}, {4, -5}}},
    {"noise_warp_100_passes", 39, {{3, 3}, {4, 12}, {5, 100}}},
    {"image_layer_resampled", 40, {{4, 200}}},
    {"mirror_both", 41, {{3, 1}, {4, 1}}},
    {"channel_shift", 44, {{3, 2}, {4, 1}, {5, -3}, {8, 4}}},
    {"motion_blur_longest", 46, {{3, kMost}, {4, 30}}},
    {"motion_blur_short", 46, {{3, 1}, {4, 30}}},
    {"gradient_radial", 48, {{3, 300}, {11, 1}}},
    {"kaleidoscope", 49, {{3, 5}, {4, 3}}},
    {"kaleidoscope_most_cells", 49, {{3, 5}, {4, 3}, {5, kMost}, {6, 1}}},
    {"zoom_bilinear", 50, {{3, 150}, {4, 3}, {5, -2}, {7, 1}}},
    {"rotate", 51, {{3, 30}}},
    {"rotate_far_out", 51, {{3, 30}, {4, 1}}},
    {"rotate_far_in", 51, {{3, 30}, {4, 100000}}},
    {"zoom_far_out", 50, {{3, 1}, {7, 1}}},
    {"shear_tiled_most", 54, {{3, 2000}, {4, -2000}}, true},
    {"bulge_cells_outward", 45, {{3, -1800}, {4, 8}, {5, 8}, {7, 1}}},
    {"swirl_cells_strongest", 6, {{3, 2147483647}, {4, 8}, {5, 8}, {7, 1}}},
    {"seamless_edges", 52, {{3, kMost}}},
    {"border", 53, {{3, kMost}}},
    {"shear", 54, {{3, 20}, {4, -10}}},
    {"noise_octaves_cosine", 55, {{3, 5}}},
    {"noise_octaves_bicubic", 55, {{3, 5}, {12, 2}}},
    {"noise_octaves_grey_linear", 55, {{3, 5}, {11, 1}, {12, 0}}},
    {"streaks_short", 56, {{3, 5}, {4, 400}, {5, 1}}},
    {"streaks", 56, {{3, 5}, {4, 100}, {5, 60}}},
    {"soft_blur_box_widest", 57, {{3, kMost}, {5, 1}}},
    {"soft_blur_box_narrow", 57, {{3, 2}, {5, 1}}},
    {"soft_blur_gaussian_widest", 57, {{3, 511}, {4, 100}, {5, 0}}},
    {"soft_blur_gaussian_taps", 57, {{3, 40}, {4, 400}, {5, 0}}},
};

// A picture carried by the image records, at another size than the canvas
// so that it is resampled.
constexpr int kCarried = 97;

// Builds the record by starting from the kind's defaults and writing each listed override at its
// index in turn.
vyx::Record RecordFor(const Case& c) {
    vyx::Record r = vyx::DefaultRecord(*vyx::FindEffectKind(c.id));
    for (auto [index, value] : c.words) r[index] = value;
    // For kinds that carry an image, this appends 97 x 97 = 9409 words, each being i * 0x01030507
    // wrapped to 32 bits. Word 0 is then set to the record's size in bytes, counted after the
    // append. A record of n words becomes (n + 9409) * 4.
    if (vyx::CarriesImage(c.id)) {
        for (int i = 0; i < kCarried * kCarried; ++i) r.push_back(static_cast<int32_t>(i * 0x01030507u));
        r[0] = static_cast<int32_t>(r.size() * 4);
    }
    return r;
}

// This engine differs from MakeBenchEngine in four ways: two buffers, one thread, workLimit -1,
// and a reference size of kCarried to match the carried picture.
void RunCase(benchmark::State& state, const Case& c) {
    auto e = std::make_unique<vyx::Engine>();
    vyx::BuildLookupTables(e->tables);
    e->bufferCount = 2;
    e->randomMode = 1;
    e->threads = 1;
    e->workLimit = -1;
    // SkipWithError returns void, so this both marks the case skipped and leaves at once.
    if (!vyx::AllocateBuffers(*e, kSide, kSide)) return state.SkipWithError("no buffers");
    e->referenceWidth = kCarried;
    e->referenceHeight = kCarried;
    const vyx::Record start = RecordFor(c);
    int64_t units = 0;
    // Refilling the canvas, copying the record and StartRunWork all happen while timing is paused.
    // Each iteration therefore starts from the same state, and only RunEffect is timed. The fresh
    // copy matters because RunEffect takes the record by non-const reference, so changes cannot
    // carry over between iterations.
    for (auto _ : state) {
        state.PauseTiming();
        vyxbench::FillTestPicture(*e);
        vyx::Record record = start;
        vyx::StartRunWork(*e);
        state.ResumeTiming();
        vyx::RunEffect(*e, record, c.tileable);
        benchmark::DoNotOptimize(e->canvas[0]);
        // The units paid are the run's budget minus what drawingWorkLeft still holds after the
        // effect. Only the last iteration's value is kept.
        units = vyx::WorkBudgetForRun(*e) - e->drawingWorkLeft;
    }
    // This is a plain count for one run, not a rate.
    state.counters["units"] = static_cast<double>(units);
    // kIsRate divides this value by the timed seconds and kInvert flips the result, which gives
    // nanoseconds per unit. For example, 2e6 units over 10 iterations in 0.5 s gives 0.5 / (2e7 *
    // 1e-9) = 25 ns per unit.
    state.counters["ns/unit"] = benchmark::Counter(static_cast<double>(units) * state.iterations() * 1e-9,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// This namespace-scope initializer registers every case during static initialization. Each lambda
// captures c by reference into the static kCases array, so the reference stays valid for the life
// of the program.
const bool kRegistered = [] {
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& s) { RunCase(s, c); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // Only the registration matters. The bool sits in an anonymous namespace and nothing reads it.
    return true;
}();

}  // namespace
