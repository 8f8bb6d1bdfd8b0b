// Small helpers every effect family uses: constants, word and byte clamps,
// the conversions that must behave the same everywhere, and the work units.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>

#include "effects/effect_words.h"
#include "engine/blend_modes.h"
#include "engine/engine.h"
#include "engine/script_format.h"
#include "engine/step.h"

namespace vyx {

// A pixel word's colour (bytes 0-2) and its fourth byte, which most
// effects carry through unchanged.
constexpr uint32_t kColourMask = 0x00FFFFFFu;
constexpr uint32_t kFourthByte = 0xFF000000u;

constexpr double kPi = 3.141592653589793;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Effects pay for their drawing from the script run's work budget
// (Engine::drawingWorkLeft, charged with PayWork), in units of about one
// pixel update: a walked line pixel, a masked stamp pixel; steps dearer than
// their pixels are charged more. Once it is spent they stop drawing, and the
// run is reported as cut short.
// Random draws and bookkeeping of one shape, in the same units.
constexpr int64_t kWorkPerShape = 64;
// Every record pays this much before its effect runs, for reading its words
// and building its small tables. Effects then pay for each pass over the
// image before starting it, so that a pass the budget cannot pay is not done
// at all and the image does not depend on where the budget ran out.
constexpr int64_t kWorkPerRecord = 256;
// One random draw.
constexpr int64_t kWorkPerDraw = 4;

// Units of `passes` passes over every pixel, at one unit per pixel each.
inline int64_t PassWork(const Engine& e, int64_t passes) { return passes * e.pixelCount; }

// One pixel converted to HSV or back.
constexpr int64_t kWorkPerHsvConversion = 8;

// Units of blending a whole buffer: two a pixel, and the modes through HSV
// convert two pixels there and one back.
inline int64_t BlendWork(const Engine& e, const Blend& blend) {
    const bool hsv = blend.mode == static_cast<int32_t>(BlendMode::Luminosity) ||
                     blend.mode == static_cast<int32_t>(BlendMode::Colour);
    return PassWork(e, hsv ? 3 * kWorkPerHsvConversion : 2);
}

// Clamps a word of the running record as its kind declares it (the kinds'
// *_kinds.h), for this image, and writes it back. The effects call it where
// the clamp must happen; the formula lives in the declaration alone.
inline void ClampDeclared(const Engine& e, std::span<int32_t> words, int word) {
    const WordInfo* info = FindEffectWord(words[kRecordId], word);
    if (info) words[word] = ClampedValue(info->clamp, words[word], e.width, e.height);
}
inline void ClampDeclared(const Engine& e, Step& step, int word) { ClampDeclared(e, step.words, word); }

// The blend of the four words from `opacityWord` on: opacity, x offset,
// y offset and mode. The offsets are clamped into the image as their kind
// declares them and written back; they wrap when the step is tileable.
inline Blend BlendFromWords(const Engine& e, Step& step, int opacityWord) {
    ClampDeclared(e, step, opacityWord + 1);
    ClampDeclared(e, step, opacityWord + 2);
    const int32_t* w = step.words.data() + opacityWord;
    return {w[0], w[1], w[2], w[3], step.tileable};
}

inline uint8_t ClampToByte(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// A random draw shifted down by a level word: draw + level - 255, exact, so
// an absurdly low level gives 0 rather than a wrapped value. Levels above 255
// keep their low byte.
inline uint8_t ShiftedLevel(int32_t draw, int32_t level) {
    return static_cast<uint8_t>(std::max<int64_t>(0, int64_t{draw} + level - 255));
}

// Real to integer toward zero; NaN and values beyond 32 bits give INT32_MIN,
// as the processor's conversion does, instead of undefined behaviour.
inline int32_t TruncToInt(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline int32_t LargerSide(const Engine& e) { return std::max(e.width, e.height); }

}  // namespace vyx
