// Colour streaks: short straight lines over the canvas, each in the colour of
// the source pixel it starts on, stepped in 16.16 fixed point.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "../../engine/engine.h"
#include "../../engine/workers.h"
#include "../common.h"
#include "streaks_kinds.h"
#include "transforms.h"

namespace vyx {
namespace {

enum StreakWords {
    kSeed = WordIndex(kinds::kColourStreaks, "seed"),
    kDensity = WordIndex(kinds::kColourStreaks, "density"),
    kLength = WordIndex(kinds::kColourStreaks, "length"),
    kAngle = WordIndex(kinds::kColourStreaks, "angle"),
    kFade = WordIndex(kinds::kColourStreaks, "fade"),
    kSource = WordIndex(kinds::kColourStreaks, "source"),
    kAngleMode = WordIndex(kinds::kColourStreaks, "angle-mode"),
};

// Streaks pay for their pixel steps from the script run's work budget.
// Random draws and set-up of one line, in the same units, and one step: its
// pixel, on a line at any angle, seldom shares a cache line with the last.
constexpr int64_t kWorkPerLine = 32;
constexpr int64_t kWorkPerStep = 2;
// Lines at random angles add a draw below this to the angle word.
constexpr int32_t kAngleDraws = 360;
// A direction's sine and cosine.
constexpr int64_t kWorkPerDirection = 16;

struct LineColour {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
};

struct Line {
    int32_t x0, y0, x1, y1;
};

// Coordinates and distances whose 16.16 form fits 32 bits.
bool FitsFixedPoint(int64_t v) { return v >= -32768 && v <= 32767; }

bool LineFitsFixedPoint(const Line& l) {
    return FitsFixedPoint(l.x0) && FitsFixedPoint(l.y0) && FitsFixedPoint(l.x1) && FitsFixedPoint(l.y1) &&
           FitsFixedPoint(int64_t{l.x1} - l.x0) && FitsFixedPoint(int64_t{l.y1} - l.y0);
}

int32_t LineSteps(const Line& l) { return std::abs(l.x1 - l.x0) + std::abs(l.y1 - l.y0); }

// v brought into 0 .. size - 1 by whole multiples of size.
int32_t Wrap(int32_t v, int32_t size) {
    if (v >= 0 && v < size) return v;
    const int32_t m = v % size;
    return m < 0 ? m + size : m;
}

// n steps of (dx, dy) / n from the start: the start pixel is drawn, the end
// pixel is not. Fading lines rise from black by colour / n per step.
template <bool kWrap, bool kFade>
void DrawLine(Engine& e, LineColour c, const Line& l) {
    const int32_t dx = l.x1 - l.x0, dy = l.y1 - l.y0;
    const int32_t n = std::abs(dx) + std::abs(dy);
    if (n == 0) return;
    const int32_t sx = dx * 65536 / n, sy = dy * 65536 / n;
    int32_t x = l.x0 * 65536, y = l.y0 * 65536;
    const uint32_t solid = uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
    const int32_t stepBlue = c.blue * 65536 / n, stepGreen = c.green * 65536 / n, stepRed = c.red * 65536 / n;
    int32_t blue = 0, green = 0, red = 0;
    for (int32_t k = 0; k < n; ++k) {
        int32_t px = x >> 16, py = y >> 16;
        if constexpr (kWrap) {
            px = Wrap(px, e.width);
            py = Wrap(py, e.height);
        }
        if (kWrap || (px >= 0 && py >= 0 && px < e.width && py < e.height)) {
            uint32_t& pixel = e.pixelRow(e.canvas, py)[px];
            const uint32_t colour =
                kFade ? static_cast<uint32_t>(red >> 16 << 16 | green >> 16 << 8 | blue >> 16) : solid;
            pixel = (pixel & kFourthByte) | colour;
        }
        if constexpr (kFade) {
            blue += stepBlue;
            green += stepGreen;
            red += stepRed;
        }
        x += sx;
        y += sy;
    }
}

void LineSolidWrapped(Engine& e, LineColour c, const Line& l) { DrawLine<true, false>(e, c, l); }
void LineSolidClipped(Engine& e, LineColour c, const Line& l) { DrawLine<false, false>(e, c, l); }
void LineFadeWrapped(Engine& e, LineColour c, const Line& l) { DrawLine<true, true>(e, c, l); }
void LineFadeClipped(Engine& e, LineColour c, const Line& l) { DrawLine<false, true>(e, c, l); }

using LineFn = void (*)(Engine&, LineColour, const Line&);

LineFn ChooseLine(bool tileable, bool fade) {
    if (tileable) return fade ? LineFadeWrapped : LineSolidWrapped;
    return fade ? LineFadeClipped : LineSolidClipped;
}

// Layer n - 1 for a word n >= 1; a word naming no layer falls back to the
// copy of the canvas.
const uint8_t* StreakSource(const Engine& e, int32_t word) {
    const uint8_t* layer = word > 0 ? e.layer(word - 1) : nullptr;
    return layer ? layer : e.scratchA;
}

struct Direction {
    double sin = 0;
    double cos = 0;
};

// Sine and cosine of each angle a line can take, the angle word plus a drawn
// 0 .. 359 (or the angle word alone), worked out once instead of per line.
std::array<Direction, kAngleDraws> Directions(int32_t angleWord, bool drawn) {
    std::array<Direction, kAngleDraws> directions{};
    for (int32_t a = 0; a < (drawn ? kAngleDraws : 1); ++a) {
        const double theta = static_cast<double>(a + int64_t{angleWord}) * kRadiansPerDegree;
        directions[a] = {std::sin(theta), std::cos(theta)};
    }
    return directions;
}

}  // namespace

void ColourStreaks(Engine& e, Step& step) {
    if (!HasBuffers(e)) return;
    ClampDeclared(e, step, kLength);
    const bool randomAngles = step.words[kAngleMode] == 0;
    // The copy and the directions; the lines pay one by one.
    if (!PayWork(e, PassWork(e, 1) + (randomAngles ? kAngleDraws : 1) * kWorkPerDirection)) return;
    CopyCanvasToScratchA(e);
    const uint8_t* source = StreakSource(e, step.words[kSource]);
    SeedRandom(e, step.words[kSeed]);
    // The product wraps as the 32-bit engine's does.
    const uint32_t lines = static_cast<uint32_t>(step.words[kDensity]) * static_cast<uint32_t>(e.height) *
                           static_cast<uint32_t>(e.width);
    const int32_t count = static_cast<int32_t>(lines) / 100;
    const int32_t length = step.words[kLength];
    const LineFn draw = ChooseLine(step.tileable, step.words[kFade] != 0);
    const std::array<Direction, kAngleDraws> directions = Directions(step.words[kAngle], randomAngles);

    const int64_t workGranted = e.drawingWorkLeft;
    int64_t workLeft = workGranted;
    for (int32_t i = 0; i < count; ++i) {
        if (workLeft <= 0) {
            NoteWorkCut(e);
            break;
        }
        const int32_t x = RandomBelow(e, e.width);
        const int32_t y = RandomBelow(e, e.height);
        const Direction& d = directions[randomAngles ? RandomBelow(e, kAngleDraws) : 0];
        const Line line{x, y, TruncToInt(length * d.sin + x), TruncToInt(length * d.cos + y)};
        workLeft -= kWorkPerLine;
        // Longer lines than 16.16 fixed point can step are not drawn.
        if (!LineFitsFixedPoint(line)) continue;
        const int32_t steps = LineSteps(line);
        workLeft -= steps * kWorkPerStep;
        // A line of no steps draws nothing: its start pixel, a likely cache
        // miss, is not read.
        if (steps == 0) continue;
        const uint8_t* p = source + e.rowOffset[y] + 4 * x;
        draw(e, {p[0], p[1], p[2]}, line);
    }
    e.drawingWorkLeft -= workGranted - workLeft;
}

}  // namespace vyx
