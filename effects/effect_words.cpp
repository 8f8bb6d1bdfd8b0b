/*
 * Turns the clamps declared for effect words into numbers for a given image size and into readable
 * text, and finds a kind's word table by its id. BoundValue computes one bound from a side of the
 * image, ClampedValue applies a pair of bounds as a signed or unsigned clamp, and ClampText with
 * BoundText describes the same clamp in words. FindEffectWord reaches a word's info through
 * EffectWordTable and FindKindDeclaration. SuggestedRange picks a display range from named values,
 * then the clamp, then the unit, in that order.
 */
#include "effect_words.h"

#include <algorithm>
#include <cstdlib>

#include "effects/kind_declaration.h"

namespace vyx {
namespace {

int64_t SideLength(Side side, int32_t width, int32_t height) {
    switch (side) {
        case Side::Width: return width;
        case Side::Height: return height;
        case Side::MaxSide: return std::max(width, height);
        case Side::MinSide: return std::min(width, height);
        case Side::None: break;
    }
    return 0;
}

// Writes a bound as mul x side / div plus or minus add. For example, side MaxSide with mul 1, div
// 1 and add -1 gives "max(width, height) - 1". Side None or mul 0 leaves just the add with its own
// sign.
std::string BoundText(const Bound& b) {
    static constexpr std::string_view kSides[] = {"", "width", "height", "max(width, height)", "min(width, height)"};
    std::string text;
    if (b.side != Side::None && b.mul != 0) {
        if (b.mul == -1) text.push_back('-');
        else if (b.mul != 1) text.append(std::to_string(b.mul)).append(" x ");
        text += kSides[static_cast<int>(b.side)];
        if (b.div != 1) {
            text += " / ";
            text += std::to_string(b.div);
        }
    }
    if (b.add != 0 || text.empty()) {
        if (!text.empty()) text += b.add < 0 ? " - " : " + ";
        text += std::to_string(text.empty() ? b.add : std::abs(b.add));
    }
    return text;
}

}  // namespace

// Multiplies before dividing, in 64 bits, then truncates. For a 640 by 480 image with MaxSide, mul
// 3, div 2 and add -1, this gives 1920 / 2 - 1 = 959.
int32_t BoundValue(const Bound& b, int32_t width, int32_t height) {
    return static_cast<int32_t>(SideLength(b.side, width, height) * b.mul / b.div + b.add);
}

// Signed compares ordinarily and checks high last, so high wins if the bounds cross. Unsigned
// compares as uint32, so a negative word such as -5 counts as huge and becomes high before any
// raise to low.
int32_t ClampedValue(const Clamp& clamp, int32_t value, int32_t width, int32_t height) {
    const int32_t low = BoundValue(clamp.low, width, height);
    const int32_t high = BoundValue(clamp.high, width, height);
    switch (clamp.kind) {
        case ClampKind::Signed:
            if (value < low) value = low;
            if (value > high) value = high;
            return value;
        case ClampKind::Unsigned: {
            // Lowered first, then raised to a low bound (a zero one raises nothing).
            if (static_cast<uint32_t>(value) > static_cast<uint32_t>(high)) value = high;
            if (static_cast<uint32_t>(value) < static_cast<uint32_t>(low)) value = low;
            return value;
        }
        case ClampKind::None: break;
    }
    return value;
}

// An unknown id gives an empty table, so FindEffectWord returns null and ClampDeclared leaves the
// word unchanged.
EffectWords EffectWordTable(int32_t id) {
    const KindDeclaration* kind = FindKindDeclaration(id);
    if (!kind) return {};
    return {kind->family.title, kind->words, kind->summary};
}

const WordInfo* FindEffectWord(int32_t id, int32_t word) {
    for (const WordInfo& w : EffectWordTable(id).words) {
        if (w.word == word) return &w;
    }
    return nullptr;
}

std::string_view WordValueName(const WordInfo& info, int32_t value) {
    for (const WordValue& v : info.values) {
        if (v.value == value) return v.name;
    }
    return {};
}

std::string_view WordUnitName(WordUnit unit) {
    switch (unit) {
        case WordUnit::Pixels: return "pixels";
        case WordUnit::Degrees: return "degrees";
        case WordUnit::Percent: return "percent";
        case WordUnit::Level: return "level 0..255";
        case WordUnit::None: break;
    }
    return {};
}

// An unsigned clamp names its low bound only when that bound depends on a side of the image.
std::string ClampText(const Clamp& clamp) {
    switch (clamp.kind) {
        case ClampKind::Signed: {
            std::string text = "[";
            text.append(BoundText(clamp.low)).append(", ").append(BoundText(clamp.high)).append("]");
            return text;
        }
        case ClampKind::Unsigned: {
            std::string text = "up to ";
            text += BoundText(clamp.high);
            if (clamp.low.side != Side::None) {
                text += ", at least ";
                text += BoundText(clamp.low);
            }
            return text + " (negative counts as above)";
        }
        case ClampKind::None: break;
    }
    return {};
}

// An unsigned clamp's range starts at 0 whatever its low bound, and min and max order the two ends
// in case the bounds cross. Named values take precedence, so kFilled gives 0 to 1.
std::optional<WordRange> SuggestedRange(const WordInfo& info, int32_t width, int32_t height) {
    if (!info.values.empty()) {
        const auto byValue = [](const WordValue& a, const WordValue& b) { return a.value < b.value; };
        const auto [low, high] = std::minmax_element(info.values.begin(), info.values.end(), byValue);
        return WordRange{low->value, high->value};
    }
    if (info.clamp.kind != ClampKind::None) {
        const int32_t high = BoundValue(info.clamp.high, width, height);
        const int32_t low = info.clamp.kind == ClampKind::Signed ? BoundValue(info.clamp.low, width, height) : 0;
        return WordRange{std::min(low, high), std::max(low, high)};
    }
    if (info.unit == WordUnit::Level || info.name == "opacity") return WordRange{0, 255};
    if (info.unit == WordUnit::Degrees) return WordRange{-360, 360};
    if (info.unit == WordUnit::Percent) return WordRange{0, 200};
    return std::nullopt;
}

}  // namespace vyx
