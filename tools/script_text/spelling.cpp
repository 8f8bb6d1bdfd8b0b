#include "spelling.h"

#include <algorithm>

namespace vyx::tool {
namespace {

// Names longer than this get no suggestion: the distance costs their length
// times each candidate's, and no slip of a known name is that long.
constexpr size_t kLongestMistypedName = 64;
constexpr size_t kShownCharacters = 60;

}  // namespace

size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::string NearestName(std::string_view name, const std::vector<std::string>& candidates) {
    if (name.size() > kLongestMistypedName) return "";
    const std::string* best = nullptr;
    size_t bestDistance = 4;
    for (const std::string& candidate : candidates) {
        const size_t d = EditDistance(name, candidate);
        if (d < bestDistance) best = &candidate, bestDistance = d;
    }
    return best ? *best : std::string();
}

std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates) {
    const std::string best = NearestName(name, candidates);
    return best.empty() ? "" : " (did you mean '" + best + "'?)";
}

std::string Abbreviated(std::string_view text) {
    if (text.size() <= kShownCharacters) return std::string(text);
    size_t end = kShownCharacters - 3;
    // Not inside a UTF-8 character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "...";
}

}  // namespace vyx::tool
