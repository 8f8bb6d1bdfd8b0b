// Near misses: the closest of a few known names to one that was mistyped,
// for "did you mean" hints.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vyx::tool {

// Insertions, deletions and substitutions that turn `a` into `b`.
size_t EditDistance(std::string_view a, std::string_view b);

// The candidate nearest to `name` if fewer than four edits away, else empty;
// empty too for a name far longer than any candidate, which no slip makes.
std::string NearestName(std::string_view name, const std::vector<std::string>& candidates);

// " (did you mean 'x'?)", or empty when nothing is near.
std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates);

// `text` as an error message shows it: at most 60 characters, longer text
// cut with "...".
std::string Abbreviated(std::string_view text);

}  // namespace vyx::tool
