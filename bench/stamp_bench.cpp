// Brush stamping against a plain per-pixel loop of the stamp as described
// (every mask entry, the edge rule per pixel, three fade-table lookups),
// side by side in one run. Megapixels per second count the pixels of the
// 2R x 2R squares stamped, the same for both.
//
// Runs of 256 stamps along a line at radius 1, 8, 32, 64 and 200 on a
// 4096 x 4096 scratch buffer, clipped and wrapped; and the two heavy examples: 500 brush strokes
// of 1,000 pixels with radius 32 (a tenth of the example's 5,000), and grid
// lines of radius 64 on a 32 x 32 grid, both at 4096 x 4096. Before timing,
// each example checks that both sides draw the same bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "effects/brush/brush.h"
#include "engine/engine.h"
#include "engine/random.h"
#include "engine/effect_kind.h"

namespace {

using vyx::BrushTip;
using vyx::Engine;
using vyx::Paint;

constexpr int32_t kSide = 4096;

std::unique_ptr<Engine> MakeEngine(benchmark::State& state) {
    auto e = std::make_unique<Engine>();
    vyx::BuildLookupTables(e->tables);
    e->bufferCount = 1;
    e->randomMode = 1;
    e->workLimit = -1;
    if (!vyx::AllocateBuffers(*e, kSide, kSide)) {
        state.SkipWithError("no buffers");
        return nullptr;
    }
    for (int32_t y = 0; y < kSide; ++y) {
        uint32_t* row = e->pixelRow(e->scratchA, y);
        for (int32_t x = 0; x < kSide; ++x) row[x] = static_cast<uint32_t>((x * 7 + y * 3) & 255) * 0x010101u;
    }
    return e;
}

// ---- The plain loop: the stamp and the line exactly as described ----

void PlainStamp(Engine& e, const BrushTip& tip, const Paint& p, int32_t x, int32_t y, bool wrap) {
    const auto reduce = [](int64_t v, int32_t size) {
        while (v < 0) v += size;
        while (v >= size) v -= size;
        return static_cast<int32_t>(v);
    };
    const auto fade = [&e](uint8_t& byte, uint8_t paint, uint8_t m) {
        byte = static_cast<uint8_t>(paint + e.tables.fade(m, byte - paint));
    };
    if (tip.radius <= 1) {
        if (!wrap && (x < 0 || x >= e.width || y < 0 || y >= e.height)) return;
        uint8_t* px = e.scratchA + e.rowOffset[reduce(y, e.height)] + 4 * reduce(x, e.width);
        px[0] = p.blue;
        px[1] = p.green;
        px[2] = p.red;
        return;
    }
    const int32_t r0 = tip.radius;
    for (int32_t r = 0; r < 2 * r0; ++r) {
        for (int32_t c = 0; c < 2 * r0; ++c) {
            int64_t px = int64_t{x} - r0 + c;
            int64_t py = int64_t{y} - r0 + r;
            if (wrap) {
                px = reduce(px, e.width);
                py = reduce(py, e.height);
            } else if (px < 0 || px >= e.width || py < 0 || py >= e.height) {
                continue;
            }
            const uint8_t m = tip.mask[static_cast<size_t>(r) * 2 * r0 + c];
            uint8_t* q = e.scratchA + e.rowOffset[py] + 4 * px;
            fade(q[0], p.blue, m);
            fade(q[1], p.green, m);
            fade(q[2], p.red, m);
        }
    }
}

void PlainLine(Engine& e, const BrushTip& tip, const Paint& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
               bool wrap) {
    const int32_t ax = 2 * std::abs(x1 - x0);
    const int32_t ay = 2 * std::abs(y1 - y0);
    const int32_t sx = x1 >= x0 ? 1 : -1;
    const int32_t sy = y1 >= y0 ? 1 : -1;
    int32_t x = x0;
    int32_t y = y0;
    if (ax > ay) {
        int32_t err = ay - (ax >> 1);
        for (;;) {
            PlainStamp(e, tip, p, x, y, wrap);  // spacing 1: every pixel
            if (x == x1) break;
            if (err >= 0) {
                y += sy;
                err -= ax;
            }
            x += sx;
            err += ay;
        }
    } else {
        int32_t err = ax - (ay >> 1);
        for (;;) {
            PlainStamp(e, tip, p, x, y, wrap);
            if (y == y1) break;
            if (err >= 0) {
                x += sx;
                err -= ay;
            }
            y += sy;
            err += ax;
        }
    }
    PlainStamp(e, tip, p, x, y, wrap);
}

// ---- Single stamps ----

// Stamp centres one pixel apart along a line, as a stroke lays them, from
// across the left edge into the image.
std::vector<vyx::Point> Centres() {
    std::vector<vyx::Point> points;
    for (int32_t i = 0; i < 256; ++i) points.push_back({i - 40, 300 + i / 2});
    return points;
}

void Stamps(benchmark::State& state, bool plain, bool wrap) {
    auto e = MakeEngine(state);
    if (!e) return;
    const int32_t radius = static_cast<int32_t>(state.range(0));
    const BrushTip tip = vyx::BuildBrush(radius, 0.5f);
    const std::vector<vyx::Point> centres = Centres();
    const Paint paint{40, 160, 250};
    int64_t stamps = 0;
    for (auto _ : state) {
        if (plain) {
            for (const vyx::Point& c : centres) PlainStamp(*e, tip, paint, c.x, c.y, wrap);
        } else {
            e->drawingWorkLeft = vyx::kUnlimitedWork;
            vyx::Brush brush(*e, tip, 1, wrap);
            brush.paint = paint;
            vyx::StampBrushAt(brush, centres.data(), static_cast<int32_t>(centres.size()));
        }
        stamps += static_cast<int64_t>(centres.size());
        benchmark::DoNotOptimize(e->scratchA[0]);
    }
    const double side = radius <= 1 ? 1.0 : 2.0 * radius;
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(stamps) * side * side / 1e6,
                                                 benchmark::Counter::kIsRate);
}

void EngineStampClipped(benchmark::State& s) { Stamps(s, false, false); }
void PlainStampClipped(benchmark::State& s) { Stamps(s, true, false); }
void EngineStampWrapped(benchmark::State& s) { Stamps(s, false, true); }
void PlainStampWrapped(benchmark::State& s) { Stamps(s, true, true); }

// ---- The two examples ----

// 500 strokes of 1,000 pixels, radius 32, hardness 50, spacing 1, random
// colours, at 45 degrees plus a random angle.
vyx::Record StrokesRecord() {
    vyx::Record r = vyx::DefaultRecord(*vyx::FindEffectKind(1));
    const int32_t words[] = {3, 500, 1000, 45, 32, 255, 255, 255, 255, 0, 0, 0, 0, 0, 50, 1};
    std::copy(std::begin(words), std::end(words), r.begin() + 3);
    return r;
}

// The plain form of the strokes effect's drawing into scratch A.
void PlainStrokes(Engine& e, std::span<const int32_t> w) {
    std::memset(e.scratchA, 0, e.imageBytes);
    vyx::SeedRandom(e, w[3]);
    const BrushTip tip = vyx::BuildBrush(w[7], vyx::HardnessFromWord(w[17]));
    const int32_t length = std::min(w[5], std::max(e.width, e.height) - 1);
    for (int32_t i = 0; i < w[4]; ++i) {
        const Paint p = vyx::StrokeColour(e, w, 8, 15);
        const int32_t x = vyx::RandomStart(e, false, e.width, length, length / 2);
        const int32_t y = vyx::RandomStart(e, false, e.height, length, length / 2);
        const double a = static_cast<double>(vyx::RandomBelow(e, 360) + int64_t{w[6]}) * vyx::kRadiansPerDegree;
        PlainLine(e, tip, p, x, y, static_cast<int32_t>(x + length * std::sin(a)),
                  static_cast<int32_t>(y + length * std::cos(a)), false);
    }
}

// Grid lines (pattern 2) of radius 64 on a 32 x 32 grid, as described.
vyx::Record GridRecord() {
    vyx::Record r = vyx::DefaultRecord(*vyx::FindEffectKind(42));
    const int32_t words[] = {32, 32, 64, 2, 255, 0, 0, 0, 50, 1, 0};
    std::copy(std::begin(words), std::end(words), r.begin() + 3);
    return r;
}

void PlainGridLines(Engine& e, std::span<const int32_t> w) {
    std::memset(e.scratchA, 0, e.imageBytes);
    const BrushTip tip = vyx::BuildBrush(w[5], vyx::HardnessFromWord(w[11]));
    const Paint white{255, 255, 255};
    const double cellWidth = static_cast<double>(e.width) / w[3];
    const double cellHeight = static_cast<double>(e.height) / w[4];
    for (float x = 0.0f; e.width - e.width / w[3] >= x; x = static_cast<float>(cellWidth + x)) {
        PlainLine(e, tip, white, static_cast<int32_t>(x), 0, static_cast<int32_t>(x), e.height, true);
    }
    for (float y = 0.0f; e.height - e.height / w[4] >= y; y = static_cast<float>(cellHeight + y)) {
        PlainLine(e, tip, white, 0, static_cast<int32_t>(y), e.width, static_cast<int32_t>(y), true);
    }
}

// The engine's effect (its compositing onto the canvas included, a few
// milliseconds) or the plain loop; the stamped pixels counted as above.
void Example(benchmark::State& state, vyx::Record (*record)(), void (*plainForm)(Engine&, std::span<const int32_t>),
             int64_t stampPixels, bool plain) {
    auto e = MakeEngine(state);
    if (!e) return;
    vyx::Record r = record();
    const auto runEngine = [&] {
        vyx::StartRunWork(*e);
        vyx::RunEffect(*e, r, false);
    };
    // Both sides must draw the same picture, or the comparison means nothing.
    static bool checked[2] = {false, false};
    bool& done = checked[plainForm == PlainGridLines];
    if (!done) {
        runEngine();
        const std::vector<uint8_t> engineImage(e->scratchA, e->scratchA + e->imageBytes);
        plainForm(*e, r);
        if (std::memcmp(engineImage.data(), e->scratchA, e->imageBytes) != 0) {
            state.SkipWithError("the plain loop and the engine drew different pictures");
            return;
        }
        done = true;
    }
    for (auto _ : state) {
        if (plain) {
            plainForm(*e, r);
        } else {
            runEngine();
        }
        benchmark::DoNotOptimize(e->scratchA[0]);
    }
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * stampPixels / 1e6,
                                                 benchmark::Counter::kIsRate);
}

// 500 strokes, 1,001 stamps each (a stroke's start and end can lie outside
// the image; clipped pixels are counted all the same), 64 x 64 pixels each.
constexpr int64_t kStrokePixels = int64_t{500} * 1002 * 64 * 64;
// 32 vertical and 32 horizontal lines of 4,097 pixels plus an end stamp
// each, 128 x 128 pixels each.
constexpr int64_t kGridPixels = int64_t{64} * 4098 * 128 * 128;

void EngineStrokesExample(benchmark::State& s) { Example(s, StrokesRecord, PlainStrokes, kStrokePixels, false); }
void PlainStrokesExample(benchmark::State& s) { Example(s, StrokesRecord, PlainStrokes, kStrokePixels, true); }
void EngineGridExample(benchmark::State& s) { Example(s, GridRecord, PlainGridLines, kGridPixels, false); }
void PlainGridExample(benchmark::State& s) { Example(s, GridRecord, PlainGridLines, kGridPixels, true); }

void Radii(benchmark::internal::Benchmark* b) {
    for (int radius : {1, 8, 32, 64, 200}) b->Arg(radius);
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(EngineStampClipped)->Apply(Radii);
BENCHMARK(PlainStampClipped)->Apply(Radii);
BENCHMARK(EngineStampWrapped)->Apply(Radii);
BENCHMARK(PlainStampWrapped)->Apply(Radii);
BENCHMARK(EngineStrokesExample)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(PlainStrokesExample)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(EngineGridExample)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(PlainGridExample)->Unit(benchmark::kSecond)->Iterations(2);
