#include "compositor.h"

#include <algorithm>
#include <array>

#include "blend_modes.h"
#include "engine.h"

namespace vyx {
namespace {

// Columns [begin, end) of a destination row read the source column x + shift.
struct Span {
    int32_t begin = 0, end = 0, shift = 0;
};

// Everything one composite call needs, worked out once.
struct Pass {
    const uint8_t* source;
    uint8_t* destination;
    const int32_t* rowOffset;
    int32_t height;
    int32_t yShift;  // reduced into [0, height) when wrapping
    bool wrapRows;
    std::array<Span, 2> spans;
    std::array<int32_t, 256> opa;
    int32_t opacity;
    const LookupTables* tables;
    Engine* engine;
};

// Wrapping reduces the offset modulo the size, so offsets beyond one image
// size never read outside the source.
std::array<Span, 2> ColumnSpans(int32_t width, int32_t offset, bool wrap) {
    if (wrap) {
        int32_t shift = static_cast<int32_t>((static_cast<int64_t>(offset) % width + width) % width);
        return {{{0, width - shift, shift}, {width - shift, width, shift - width}}};
    }
    int64_t begin = std::max<int64_t>(0, -static_cast<int64_t>(offset));
    int64_t end = std::min<int64_t>(width, static_cast<int64_t>(width) - offset);
    if (begin >= end) return {};
    return {{{static_cast<int32_t>(begin), static_cast<int32_t>(end), offset}, {}}};
}

// The source row for destination row y, or -1 when it lies outside.
int32_t SourceRow(const Pass& p, int32_t y) {
    if (p.wrapRows) {
        int32_t sy = y + p.yShift;
        return sy >= p.height ? sy - p.height : sy;
    }
    int64_t sy = static_cast<int64_t>(y) + p.yShift;
    return sy >= 0 && sy < p.height ? static_cast<int32_t>(sy) : -1;
}

// Destination pixels in row and column order, so a source that is also the
// destination is read exactly as the blend goes.
template <class Op>
void BlendRows(const Pass& p, int32_t begin, int32_t end) {
    for (int32_t y = begin; y < end; ++y) {
        int32_t sy = SourceRow(p, y);
        if (sy < 0) continue;
        uint8_t* d = p.destination + p.rowOffset[y];
        const uint8_t* s = p.source + p.rowOffset[sy];
        for (const Span& span : p.spans) {
            for (int32_t x = span.begin; x < span.end; ++x) Op::Apply(d + 4 * x, s + 4 * (x + span.shift), p);
        }
    }
}

// Onto another buffer the rows do not depend on each other and are split
// over the workers; onto itself the order stays.
template <class Op>
void BlendAll(const Pass& p) {
    if (p.source == p.destination) return BlendRows<Op>(p, 0, p.height);
    ParallelRows(*p.engine, p.height, p.engine->width,
                 [&p](int32_t begin, int32_t end) { BlendRows<Op>(p, begin, end); });
}

// Channel blends: the new destination channel from dc and the raw source
// byte sc (o = opa[sc]). 64-bit arithmetic keeps out-of-range opacities
// defined; the result is stored as its low byte.
template <class Channel>
struct PerChannel {
    static void Apply(uint8_t* d, const uint8_t* s, const Pass& p) {
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(Channel::Mix(d[c], s[c], p));
    }
};

int64_t Opa(const Pass& p, int sc) { return p.opa[sc]; }
int64_t Screen(int64_t dc, int64_t o) { return 255 - (255 - dc) * (255 - o) / 256; }

// In the formulas d is the destination channel, s the source channel and
// o = s * opacity / 255; divisions truncate.

// add: min(255, d + o)
struct Add {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) { return std::min<int64_t>(255, dc + Opa(p, sc)); }
};
// average: (d + o) / 2
struct Average {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) { return (dc + Opa(p, sc)) / 2; }
};
// screen: 255 - (255 - d) * (255 - o) / 256
struct ScreenMode {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) { return Screen(dc, Opa(p, sc)); }
};
// soft light: ((d * o / 256) * (255 - d) + screen(d, o) * d) / 256
struct SoftLight {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) {
        int64_t o = Opa(p, sc);
        int64_t m = dc * o / 256;
        return (m * (255 - dc) + Screen(dc, o) * dc) / 256;
    }
};
// subtract: max(0, d - o)
struct Subtract {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) { return std::max<int64_t>(0, dc - Opa(p, sc)); }
};
// difference: |o - d|
struct Difference {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) {
        int64_t v = Opa(p, sc) - dc;
        return v < 0 ? -v : v;
    }
};
// multiply: min(255, d * o / 256)
struct Multiply {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) { return std::min<int64_t>(255, dc * Opa(p, sc) / 256); }
};
// lighten: o where o > d, else d
struct Lighten {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) { return Opa(p, sc) > dc ? Opa(p, sc) : dc; }
};
// darken: o where o <= d, else d
struct Darken {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) { return Opa(p, sc) <= dc ? Opa(p, sc) : dc; }
};
// overlay: overlay table[o][d]
struct Overlay {
    // An opacity outside 0 .. 255 gives o outside the table: clamp the row.
    static int64_t Mix(int64_t dc, int sc, const Pass& p) {
        return p.tables->overlay[std::clamp<int64_t>(Opa(p, sc), 0, 255)][dc];
    }
};
// normal: s + (d - s) * (255 - opacity) / 256
struct Normal {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) { return sc + (dc - sc) * (255 - int64_t{p.opacity}) / 256; }
};
// and: d & o
struct And {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) { return dc & Opa(p, sc); }
};
// xor: d ^ o
struct Xor {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) { return dc ^ Opa(p, sc); }
};
// or: d | o
struct Or {
    static int64_t Mix(int64_t dc, int sc, const Pass& p) { return dc | Opa(p, sc); }
};

// Whole-pixel blends.
Hsv DestinationHsv(const uint8_t* d) {
    Hsv hsv;
    hsv.c0 = d[0], hsv.c1 = d[1], hsv.c2 = d[2];
    PixelToHsv(hsv);
    return hsv;
}

Hsv ScaledSourceHsv(const uint8_t* s, const Pass& p) {
    Hsv hsv;
    hsv.c0 = p.opa[s[0]], hsv.c1 = p.opa[s[1]], hsv.c2 = p.opa[s[2]];
    PixelToHsv(hsv);
    return hsv;
}

void StoreHsv(uint8_t* d, Hsv& hsv) {
    HsvToPixel(hsv);
    d[0] = static_cast<uint8_t>(hsv.c0);
    d[1] = static_cast<uint8_t>(hsv.c1);
    d[2] = static_cast<uint8_t>(hsv.c2);
}

// luminosity: the pixel of hue and saturation of d, value of o (through HSV)
struct Luminosity {
    static void Apply(uint8_t* d, const uint8_t* s, const Pass& p) {
        Hsv kept = DestinationHsv(d);
        Hsv hsv = ScaledSourceHsv(s, p);
        hsv.h = kept.h;
        hsv.s = kept.s;
        StoreHsv(d, hsv);
    }
};
// colour: the pixel of hue and saturation of o, value of d (through HSV)
struct Colour {
    static void Apply(uint8_t* d, const uint8_t* s, const Pass& p) {
        Hsv kept = DestinationHsv(d);
        Hsv hsv = ScaledSourceHsv(s, p);
        hsv.v = kept.v;
        StoreHsv(d, hsv);
    }
};

void PutScaledSource(uint8_t* d, const uint8_t* s, const Pass& p) {
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(p.opa[s[c]]);
}

// replace where lit: o where the destination pixel is not black, else d
struct ReplaceWhereLit {
    static void Apply(uint8_t* d, const uint8_t* s, const Pass& p) {
        if (d[0] | d[1] | d[2]) PutScaledSource(d, s, p);
    }
};
// fill where black: o where the destination pixel is black, else d
struct FillWhereBlack {
    static void Apply(uint8_t* d, const uint8_t* s, const Pass& p) {
        if (!(d[0] | d[1] | d[2])) PutScaledSource(d, s, p);
    }
};

using BlendFn = void (*)(const Pass&);

struct ModeBlend {
    BlendMode mode;
    BlendFn blend;
};

// Entry i blends mode i (names in blend_modes.h).
constexpr std::array<ModeBlend, kBlendModeCount> kBlendModes = {{
    {BlendMode::Add, BlendAll<PerChannel<Add>>},
    {BlendMode::Average, BlendAll<PerChannel<Average>>},
    {BlendMode::Screen, BlendAll<PerChannel<ScreenMode>>},
    {BlendMode::SoftLight, BlendAll<PerChannel<SoftLight>>},
    {BlendMode::Subtract, BlendAll<PerChannel<Subtract>>},
    {BlendMode::Difference, BlendAll<PerChannel<Difference>>},
    {BlendMode::Multiply, BlendAll<PerChannel<Multiply>>},
    {BlendMode::Lighten, BlendAll<PerChannel<Lighten>>},
    {BlendMode::Darken, BlendAll<PerChannel<Darken>>},
    {BlendMode::Overlay, BlendAll<PerChannel<Overlay>>},
    {BlendMode::Luminosity, BlendAll<Luminosity>},
    {BlendMode::Colour, BlendAll<Colour>},
    {BlendMode::Normal, BlendAll<PerChannel<Normal>>},
    {BlendMode::And, BlendAll<PerChannel<And>>},
    {BlendMode::Xor, BlendAll<PerChannel<Xor>>},
    {BlendMode::Or, BlendAll<PerChannel<Or>>},
    {BlendMode::ReplaceWhereLit, BlendAll<ReplaceWhereLit>},
    {BlendMode::FillWhereBlack, BlendAll<FillWhereBlack>},
}};

constexpr bool InModeOrder() {
    for (int i = 0; i < kBlendModeCount; ++i) {
        if (static_cast<int>(kBlendModes[i].mode) != i) return false;
    }
    return true;
}
static_assert(InModeOrder(), "entry i of the blend table blends mode i");

void Composite(Engine& e, const Blend& b, const uint8_t* source, uint8_t* destination) {
    if (!source || !destination || e.width <= 0 || e.height <= 0) return;
    if (!IsBlendMode(b.mode)) return;

    Pass p;
    p.source = source;
    p.destination = destination;
    p.rowOffset = e.rowOffset.data();
    p.height = e.height;
    p.wrapRows = b.tileable;
    p.yShift = b.tileable ? static_cast<int32_t>((static_cast<int64_t>(b.yOffset) % e.height + e.height) % e.height)
                          : b.yOffset;
    p.spans = ColumnSpans(e.width, b.xOffset, b.tileable);
    for (int i = 0; i < 256; ++i) p.opa[i] = static_cast<int32_t>(int64_t{i} * b.opacity / 255);
    p.opacity = b.opacity;
    p.tables = &e.tables;
    p.engine = &e;
    kBlendModes[b.mode].blend(p);
}

}  // namespace

void CompositeOntoCanvas(Engine& e, const Blend& blend, const uint8_t* source) {
    Composite(e, blend, source, e.canvas);
}

void CompositeCanvasOnto(Engine& e, const Blend& blend, uint8_t* destination) {
    Composite(e, blend, e.canvas, destination);
}

}  // namespace vyx
