/*
 * Turns effect parameter word numbers and values into readable text for scripts and tables,
 * looking each word up with FindEffectWord for the given effect id. WordTag's bare "w" plus number
 * is the base form that every other function starts from. WordLabel and WordValueText add a name,
 * a value name or a unit when the table knows the word, and fall back to the bare number when it
 * does not. WordNamesComment packs names into "# " comment lines wrapped near 96 characters.
 * WordTableText lays out one kind's whole table in fixed-width columns.
 */
#include "word_names.h"

#include "effects/effect_words.h"
#include "engine/kinds.h"

namespace vyx::tool {
namespace {

constexpr size_t kCommentWidth = 96;

// Only pads and never truncates: text already at or past `width` comes back whole, so a long name
// pushes the later columns of its row to the right.
std::string Padded(std::string text, size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

std::string ValuesText(const WordInfo& w) {
    std::string text;
    for (const WordValue& v : w.values) {
        // The separator is skipped only before the first value, giving "0 add, 4 subtract".
        text += (text.empty() ? "" : ", ") + std::to_string(v.value) + " " + std::string(v.name);
    }
    return text;
}

}  // namespace

// Built by appending, which GCC 12 does not misread as an overlapping copy.
std::string WordTag(int32_t word) {
    std::string tag(1, 'w');
    tag += std::to_string(word);
    return tag;
}

std::string WordLabel(int32_t id, int32_t word) {
    const WordInfo* w = FindEffectWord(id, word);
    std::string label = WordTag(word);
    return w ? label + " " + std::string(w->name) : label;
}

std::string WordValueText(int32_t id, int32_t word, int32_t value, bool unit) {
    std::string text = std::to_string(value);
    const WordInfo* w = FindEffectWord(id, word);
    if (!w) return text;
    // A named value wins over the unit, so "4 subtract" never also gets a unit.
    const std::string_view named = WordValueName(*w, value);
    if (!named.empty()) return text + " " + std::string(named);
    // Levels say their range, not a unit.
    if (!unit || w->unit == WordUnit::Level || w->unit == WordUnit::None) return text;
    return text + " " + std::string(WordUnitName(w->unit));
}

std::string WordNamesComment(int32_t id, int32_t first, int32_t last, const std::string& indent) {
    std::string out, line;
    for (int32_t k = first; k <= last; ++k) {
        const WordInfo* w = FindEffectWord(id, k);
        if (!w) continue;
        const std::string item = WordTag(k) + " " + std::string(w->name);
        // The 2 counts the ", " that would join the item. For example, a line of 90 characters
        // plus a 6-character item makes 98, which is over 96, so the line ends with "," and the
        // item starts a new line with `indent` and "# ".
        if (!line.empty() && line.size() + item.size() + 2 > kCommentWidth) {
            out += line + ",\n";
            line.clear();
        }
        line += line.empty() ? indent + "# " + item : ", " + item;
    }
    // Stays empty when no word in first .. last has a table entry, or when first > last.
    return line.empty() ? out : out + line + "\n";
}

bool WordTableText(int32_t id, std::string& text) {
    const EffectKind* kind = FindEffectKind(id);
    if (!kind) return false;
    const EffectWords table = EffectWordTable(id);
    // The last word index is size / 4 - 1; a 64-byte kind lists words 3 .. 15.
    text = "effect " + std::to_string(id) + " " + std::string(kind->name) + " (" + std::string(table.family) + "), " +
           std::to_string(kind->size) + " bytes, words 3 .. " + std::to_string(kind->size / 4 - 1) + "\n" +
           std::string(table.summary) + "\n\n";
    text += "word  name              default   unit           meaning\n";
    for (const WordInfo& w : table.words) {
        text += Padded(WordTag(w.word), 6) + Padded(std::string(w.name), 18) +
                Padded(std::to_string(w.fallback), 10) + Padded(std::string(WordUnitName(w.unit)), 15) +
                std::string(w.meaning) + "\n";
        const std::string clamp = ClampText(w.clamp);
        // 49 is the sum of the column widths 6 + 18 + 10 + 15, so the note lines up under the
        // meaning column.
        if (!clamp.empty()) text += Padded("", 49) + "clamped " + clamp + "\n";
        if (!w.values.empty()) text += Padded("", 49) + "values: " + ValuesText(w) + "\n";
    }
    return true;
}

}  // namespace vyx::tool
