// Decodes a record-level fuzz input and runs it: shared by the fuzz target
// and the regression tests made from its findings.
//
// Byte 0 picks the effect id; byte 1: bit 0 tileable, bit 1 generator A
// (else B), bit 2 on-image, bit 3 run twice (clamped words carry over),
// bits 4..5 layer buffers - 1, bits 6..7 the reference size for embedded
// images; byte 2 the image size. Then words 3, 4, ... of the record,
// little-endian; words the input does not reach keep their defaults.
#pragma once
#include <array>
#include <cstring>
#include <utility>

#include "engine/engine.h"
#include "engine/effect_kind.h"
#include "fuzz/fuzz_support.h"

namespace vyxfuzz {

constexpr std::array<std::pair<int32_t, int32_t>, 8> kSizes = {
    {{1, 1}, {2, 3}, {5, 1}, {1, 7}, {8, 8}, {17, 5}, {32, 24}, {64, 64}}};
constexpr std::array<std::pair<int32_t, int32_t>, 4> kReferenceSizes = {{{8, 8}, {1, 1}, {32, 24}, {3, 70}}};

inline void Fill(const vyx::Engine& e, uint8_t* buffer, uint8_t seed) {
    if (!buffer) return;
    const std::vector<uint8_t> picture = TestPicture(e.width, e.height, seed);
    std::memcpy(buffer, picture.data(), picture.size());
}

// Ids 40 and 47 carry an image of the reference size after their words.
inline void AttachImage(vyx::Record& r, int32_t width, int32_t height) {
    const std::vector<uint8_t> image = TestPicture(width, height, 9);
    r.resize(vyx::kImageRecordBytes / 4 + image.size() / 4);
    std::memcpy(reinterpret_cast<uint8_t*>(r.data()) + vyx::kImageRecordBytes, image.data(), image.size());
    r[vyx::kRecordSize] = static_cast<int32_t>(vyx::kImageRecordBytes + image.size());
}

// Runs the input on `e`, whose lookup tables are built, with `budget` units
// of drawing work per run; returns the record as it stands after the runs.
inline vyx::Record RunRecordInput(vyx::Engine& e, const uint8_t* data, size_t size, int64_t budget) {
    Bytes in(data, size);
    const vyx::EffectKind& kind = *vyx::FindEffectKind(1 + in.Byte() % vyx::kEffectCount);
    const uint8_t options = in.Byte();
    const auto [width, height] = kSizes[in.Byte() % kSizes.size()];
    const auto [refWidth, refHeight] = kReferenceSizes[options >> 6];

    vyx::Record r = vyx::DefaultRecord(kind);
    e.bufferCount = 1 + ((options >> 4) & 3);
    if (!vyx::AllocateBuffers(e, width, height)) return r;
    Fill(e, e.canvas, 1);
    Fill(e, e.scratchA, 2);
    Fill(e, e.scratchB, 3);
    Fill(e, e.scratchC, 4);
    for (int32_t k = 0; k < e.bufferCount; ++k) Fill(e, e.layers[k], static_cast<uint8_t>(5 + k));
    e.randomMode = (options & 2) ? 1 : 0;
    e.onImage = (options & 4) != 0;
    e.referenceWidth = refWidth;
    e.referenceHeight = refHeight;

    for (size_t w = vyx::kFirstParameterWord; w < r.size() && in.Left() > 0; ++w) r[w] = in.Word();
    if (vyx::CarriesImage(kind.id)) AttachImage(r, refWidth, refHeight);

    const int runs = (options & 8) ? 2 : 1;
    for (int i = 0; i < runs; ++i) {
        e.runningRecord = 0;
        e.workLimit = budget;
        vyx::StartRunWork(e);
        vyx::RunEffect(e, r, (options & 1) != 0);
    }
    return r;
}

}  // namespace vyxfuzz
