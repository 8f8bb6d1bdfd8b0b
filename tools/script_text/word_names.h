// Parameter words shown by name, from the engine's word table.
#pragma once
#include <cstdint>
#include <string>

namespace vyx::tool {

// "w14", the name of a word in script text.
std::string WordTag(int32_t word);
// "w14 blend", or "w14" for a word the table does not know.
std::string WordLabel(int32_t id, int32_t word);
// A value with its meaning: "4 subtract", "9 pixels" (with `unit`), "12".
std::string WordValueText(int32_t id, int32_t word, int32_t value, bool unit = true);
// Comment lines, each starting with `indent` and "# ", naming words
// first .. last: "# w3 seed, w4 count, ...". Empty when none has a name.
std::string WordNamesComment(int32_t id, int32_t first, int32_t last, const std::string& indent);
// The word table of one kind as a text table; false for an unknown id.
bool WordTableText(int32_t id, std::string& text);

}  // namespace vyx::tool
