// How an effect kind is declared, once, in a header beside its code
// (effects/<family>/<file>_kinds.h): its id, its name in script text, its
// family, one line on what it does, and every parameter word with its name,
// meaning, unit, default, clamp and value names. The registry rows, the word
// table and the tools all read these declarations. Descriptions only: no
// effect code is reached from here.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "effects/effect_words.h"
#include "engine/blend_modes.h"

namespace vyx {

// What an effect function takes; the kinds' headers declare their functions
// without pulling the engine in.
struct Engine;
struct Step;

// A family is a folder of effects/: the code of every kind of the family
// lives there, and the tools group kinds by it.
struct KindFamily {
    std::string_view folder;
    std::string_view title;
};
constexpr KindFamily kBrushFamily{"brush", "Brushes and procedural patterns"};
constexpr KindFamily kFilterFamily{"filters", "Filters, warps and generated patterns"};
constexpr KindFamily kTransformFamily{"transforms", "Transforms, image layers and blurs"};
constexpr KindFamily kBufferFamily{"buffers", "Canvas and layer buffers"};

struct KindDeclaration {
    int32_t id;
    std::string_view name;  // in script text
    KindFamily family;
    std::string_view summary;         // one line: what the kind does
    std::span<const WordInfo> words;  // words 3 .. the record's last, in order
};

// The declaration of effect id 1 .. the kind count, or null.
const KindDeclaration* FindKindDeclaration(int32_t id);

// The index of the word declared as `name` by each of `kinds`, all at the
// same index; 0 when no kinds are given or one lacks the word, declares it
// twice or holds it at another index.
constexpr int32_t SharedWordIndex(std::span<const KindDeclaration* const> kinds, std::string_view name) {
    int32_t index = 0;
    for (const KindDeclaration* kind : kinds) {
        int32_t found = 0;
        for (const WordInfo& w : kind->words) {
            if (w.name != name) continue;
            if (found != 0) return 0;
            found = w.word;
        }
        if (found == 0 || (index != 0 && found != index)) return 0;
        index = found;
    }
    return index;
}

// What the effects name their words with, so that their code cannot disagree
// with the declarations: a name that SharedWordIndex refuses stops the
// compile.
consteval int32_t WordIndex(std::span<const KindDeclaration* const> kinds, std::string_view name) {
    const int32_t index = SharedWordIndex(kinds, name);
    if (index == 0) throw "a word name not declared once, at one index, by every kind given";
    return index;
}
consteval int32_t WordIndex(const KindDeclaration& kind, std::string_view name) {
    const KindDeclaration* kinds[] = {&kind};
    return WordIndex(kinds, name);
}

// What declarations are written with.
namespace declare {

constexpr std::array<WordValue, kBlendModeCount> BlendModeValues() {
    std::array<WordValue, kBlendModeCount> values{};
    for (int i = 0; i < kBlendModeCount; ++i) values[i] = {i, kBlendModeNames[i].name};
    return values;
}
inline constexpr auto kBlendModes = BlendModeValues();
inline constexpr WordValue kColourRule[] = {{0, "random"}, {1, "level colour"}};
inline constexpr WordValue kYesNo[] = {{0, "no"}, {1, "yes"}};
inline constexpr WordValue kEdgeModes[] = {{0, "clamped"}, {1, "wrapped"}};
inline constexpr WordValue kInterpolation[] = {{0, "linear"}, {1, "cosine"}, {2, "bicubic"}};
inline constexpr WordValue kNodeColour[] = {{0, "random channels"}, {1, "darkened level colour"}};
inline constexpr WordValue kHeightSource[] = {{0, "own colour"}, {1, "layer"}};

constexpr Side kLargerSide = Side::MaxSide;

// A bound of one image side: side / div + add.
constexpr Bound SideBound(Side side, int32_t div = 1, int32_t add = 0) { return {side, 1, div, add}; }
// Compared as unsigned and lowered to side / div + add.
constexpr Clamp UpTo(Side side, int32_t div = 1, int32_t add = 0) {
    return {ClampKind::Unsigned, {}, SideBound(side, div, add)};
}
// An offset within the image: [1 - side, side - 1].
constexpr Clamp kXOffset{ClampKind::Signed, {Side::Width, -1, 1, 1}, SideBound(Side::Width, 1, -1)};
constexpr Clamp kYOffset{ClampKind::Signed, {Side::Height, -1, 1, 1}, SideBound(Side::Height, 1, -1)};

constexpr WordInfo Word(int32_t word, std::string_view name, std::string_view meaning, WordUnit unit,
                        int32_t fallback, Clamp clamp = {}, std::span<const WordValue> values = {}) {
    return {word, name, meaning, unit, fallback, clamp, values, true};
}
// A word whose values are named.
constexpr WordInfo Choice(int32_t word, std::string_view name, std::string_view meaning, int32_t fallback,
                          std::span<const WordValue> values) {
    return Word(word, name, meaning, WordUnit::None, fallback, {}, values);
}
constexpr WordInfo Unread(int32_t word, int32_t fallback) {
    return {word, "unused", "carried in the record, not read", WordUnit::None, fallback, {}, {}, false};
}

// Words many kinds share.
constexpr WordInfo Seed(int32_t w, int32_t fallback = 0) {
    return Word(w, "seed", "random seed", WordUnit::None, fallback);
}
constexpr WordInfo Red(int32_t w) { return Word(w, "red", "red level", WordUnit::Level, 255); }
constexpr WordInfo Green(int32_t w) { return Word(w, "green", "green level", WordUnit::Level, 255); }
constexpr WordInfo Blue(int32_t w) { return Word(w, "blue", "blue level", WordUnit::Level, 255); }
constexpr WordInfo Radius(int32_t w) { return Word(w, "radius", "brush radius", WordUnit::Pixels, 1); }
constexpr WordInfo Hardness(int32_t w) { return Word(w, "hardness", "brush hardness", WordUnit::Percent, 50); }
constexpr WordInfo Spacing(int32_t w) {
    return Word(w, "spacing", "stamp spacing along a line", WordUnit::Pixels, 1);
}
constexpr WordInfo FixedColour(int32_t w) {
    return Choice(w, "fixed-colour", "0 = random channels, other = the level words as the colour", 0, kColourRule);
}
constexpr WordInfo Opacity(int32_t w) {
    return Word(w, "opacity", "opacity of the blend, 0..255", WordUnit::None, 255);
}
constexpr WordInfo XOffset(int32_t w) {
    return Word(w, "x-offset", "blend offset to the right", WordUnit::Pixels, 0, kXOffset);
}
constexpr WordInfo YOffset(int32_t w) {
    return Word(w, "y-offset", "blend offset downwards", WordUnit::Pixels, 0, kYOffset);
}
constexpr WordInfo Blending(int32_t w, int32_t fallback = 0) {
    return Choice(w, "blend", "blend mode; other values leave the canvas unchanged", fallback, kBlendModes);
}
constexpr WordInfo Layer(int32_t w, std::string_view meaning = "layer buffer, from 0") {
    return Word(w, "layer", meaning, WordUnit::None, 0);
}

}  // namespace declare
}  // namespace vyx
