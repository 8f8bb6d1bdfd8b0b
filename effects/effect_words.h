// What every parameter word of every effect kind means: name, meaning, unit,
// default, the effect's own clamping and the names of enumerated values, as
// each kind declares them (kind_declaration.h). Read by the tools to show
// words by name.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vyx {

enum class WordUnit : uint8_t { None, Pixels, Degrees, Percent, Level };

// One named value of an enumerated word.
struct WordValue {
    int32_t value;
    std::string_view name;
};

// A bound of a clamp: side * mul / div + add, side taken from the image.
enum class Side : uint8_t { None, Width, Height, MaxSide, MinSide };
struct Bound {
    Side side = Side::None;
    int32_t mul = 0;
    int32_t div = 1;
    int32_t add = 0;
};

enum class ClampKind : uint8_t {
    None,
    Signed,    // to [low, high]
    Unsigned,  // compared as unsigned: a negative word counts as very large
};
struct Clamp {
    ClampKind kind = ClampKind::None;
    Bound low;   // Unsigned: raised to it when below (a zero bound: never)
    Bound high;
};

struct WordInfo {
    int32_t word;              // 3 .. the record's last word
    std::string_view name;     // short label, e.g. "opacity"
    std::string_view meaning;  // one line
    WordUnit unit;
    int32_t fallback;  // the default record's value
    Clamp clamp;
    std::span<const WordValue> values;  // empty unless enumerated
    bool read = true;                   // false for words the engine never reads
};

struct EffectWords {
    std::string_view family;  // for grouping kinds in menus: the folder of their code
    std::span<const WordInfo> words;
    std::string_view summary;  // one line: what the kind does
};

// A bound's value for an image of this size.
int32_t BoundValue(const Bound& bound, int32_t width, int32_t height);
// A word's value after the clamp, for an image of this size: what the
// effects write back.
int32_t ClampedValue(const Clamp& clamp, int32_t value, int32_t width, int32_t height);

// The words of effect id 1 .. kEffectCount (empty span and family for other ids).
EffectWords EffectWordTable(int32_t id);
// One word of a kind, or null.
const WordInfo* FindEffectWord(int32_t id, int32_t word);
// The name of a value of an enumerated word, or empty.
std::string_view WordValueName(const WordInfo& info, int32_t value);
// "pixels", "degrees", "percent", "level 0..255" or empty.
std::string_view WordUnitName(WordUnit unit);
// The effect's clamp as text, e.g. "[1 - width, width - 1]"; empty for none.
std::string ClampText(const Clamp& clamp);

struct WordRange {
    int32_t low;
    int32_t high;
};
// The range an editor offers for a word of an image of this size: the clamp,
// the enumerated values, 0..255 for levels and opacity, a turn for degrees;
// none where nothing bounds the word.
std::optional<WordRange> SuggestedRange(const WordInfo& info, int32_t width, int32_t height);

}  // namespace vyx
