// The tool's PNG writer against one-core whole-image encoding with spng at
// the level the tool used before (zlib 3, spng's adaptive filters), on a
// render of the volumetric demo script. `bytes` is each file's size.
//   png_writer_bench [--benchmark_filter=...] (SIZE from VYX_PNG_BENCH_SIZE, default 2048)
#include <benchmark/benchmark.h>
#include <spng.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/vyx.h"
#include "png_writer.h"

namespace {

// The function-local static runs the lambda only on the first call. Every benchmark then encodes
// the same image, and the render cost stays outside all timed loops.
const vyx::tool::Image& Render() {
    static const vyx::tool::Image image = [] {
        const char* sizeText = std::getenv("VYX_PNG_BENCH_SIZE");
        const int32_t size = sizeText ? std::atoi(sizeText) : 2048;
        vyx::tool::Image out{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4)};
        vyx_engine* engine = vyx_engine_new();
        const std::string script = std::string(VYX_SOURCE_DIR) + "/demos/data/volumetric.vys";
        // A failed load or render aborts the whole process rather than benchmarking an unrendered
        // buffer.
        if (vyx_engine_load_file(engine, script.c_str()) != VYX_STATUS_OK ||
            vyx_engine_render(engine, out.pixels.data(), size, size) != VYX_STATUS_OK) {
            std::abort();
        }
        vyx_engine_free(engine);
        return out;
    }();
    return image;
}

// This deleter lets the unique_ptr free the encoder context when EncodeWithSpng returns.
struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

size_t EncodeWithSpng(const vyx::tool::Image& image) {
    const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 3);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(image.width);
    ihdr.height = static_cast<uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx.get(), &ihdr);
    // The source holds 4 bytes per pixel. The loop drops the fourth byte and swaps bytes 0 and 2,
    // so {10, 20, 30, 255} becomes {30, 20, 10}.
    std::vector<uint8_t> rgb(image.pixels.size() / 4 * 3);
    for (size_t i = 0, o = 0; i < image.pixels.size(); i += 4, o += 3) {
        rgb[o] = image.pixels[i + 2];
        rgb[o + 1] = image.pixels[i + 1];
        rgb[o + 2] = image.pixels[i];
    }
    int err = spng_encode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t length = 0;
    // The buffer is fetched only when encoding succeeded. spng hands it over to the caller, and it
    // is freed here because only its length is wanted.
    void* buffer = err ? nullptr : spng_get_png_buffer(ctx.get(), &length, &err);
    if (!buffer) std::abort();
    std::free(buffer);
    return length;
}

void BM_OneCoreSpng(benchmark::State& state) {
    const vyx::tool::Image& image = Render();
    size_t bytes = 0;
    // Each iteration encodes from scratch, including the RGB conversion. bytes keeps the size from
    // the last encode.
    for (auto _ : state) bytes = EncodeWithSpng(image);
    state.counters["bytes"] = static_cast<double>(bytes);
}
// UseRealTime reports wall-clock time, as BM_Strips does too, so both are compared on the same
// clock.
BENCHMARK(BM_OneCoreSpng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Strips(benchmark::State& state) {
    const vyx::tool::Image& image = Render();
    // The benchmark argument is a PngLevel cast to int. It is registered below once for each of
    // three levels.
    const auto level = static_cast<vyx::tool::PngLevel>(state.range(0));
    std::vector<uint8_t> png;
    std::string error;
    for (auto _ : state) {
        // png is reused across iterations, and its final size becomes the bytes counter.
        if (!vyx::tool::EncodePngStrips(image, level, png, error)) std::abort();
    }
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_Strips)
    ->ArgName("level")
    ->Arg(static_cast<int>(vyx::tool::PngLevel::kFast))
    ->Arg(static_cast<int>(vyx::tool::PngLevel::kDefault))
    ->Arg(static_cast<int>(vyx::tool::PngLevel::kSmall))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
