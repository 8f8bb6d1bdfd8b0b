// A script carried in the program's own data, rendered at its size (256 x 256)
// into output.bmp.
#include <array>
#include <cstdint>
#include <cstdlib>

#include "demos/script_bytes.h"
#include "engine/vyx.h"

namespace {


// The script's bytes, laid out as in a ".vys" file: a 96-byte header of
// version 301, one tileable flag byte per record, then the records.
constexpr size_t kHeaderBytes = 96;
constexpr size_t kScriptBytes = kHeaderBytes + 3 + 76 + 24 + 24;

using ScriptWriter = vyxdemos::ScriptBytes<kScriptBytes>;

constexpr std::array<uint8_t, kScriptBytes> BuildScript() {
    ScriptWriter w;
    w.word(static_cast<int32_t>(kHeaderBytes));
    w.text("VYS2", 4);
    w.word(301);  // version
    w.word(3);    // records
    w.word(256);  // width
    w.word(256);  // height
    w.word(1);    // default tileable flag
    w.text("VYX demo scripts", 64);
    w.word(3);  // layer buffers
    for (int i = 0; i < 3; ++i) w.byte(1);
    // Brush curves: seed, count, control points, samples, step, radius,
    // red, green, blue, opacity, x and y offset, blend mode, fixed colour,
    // hardness, spacing.
    for (int32_t v : {76, 4, 0, 23482, 2784, 4, 64, 32, 1, 255, 255, 255, 255, 0, 0, 0, 0, 50, 1}) w.word(v);
    // Tinted greyscale: red, green and blue weights.
    for (int32_t v : {24, 28, 0, 149, 271, 89}) w.word(v);
    // Soft blur: radius 1, strength 100, Gaussian weights.
    for (int32_t v : {24, 57, 0, 1, 100, 0}) w.word(v);
    return w.bytes();
}

constexpr std::array<uint8_t, kScriptBytes> kScript = BuildScript();

void RenderScriptInMemory() {
    vyx_script_header header{};
    VYX_ReadScriptHeaderFromMemory(kScript.data(), &header);
    const int32_t width = header.width;
    const int32_t height = header.height;
    if (VYX_LoadScriptFromMemory(kScript.data()) != 1) return;
    VYX_InitBuffers();
    void* pixels = std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4);
    if (pixels) {
        VYX_ExecuteScript(pixels);
        VYX_SaveBMPImage("output.bmp", pixels, width, height);
    }
    VYX_Finish();
    std::free(pixels);
}

}  // namespace

int main() {
    if (VYX_GetVersion() == VYX_VERSION) {
        VYX_Initialize();
        RenderScriptInMemory();
    }
    return 0;
}
