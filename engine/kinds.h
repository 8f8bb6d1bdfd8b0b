// What each effect kind is: its id, its name in script text, its record size
// and its default words. Descriptions only, without the effects' code, so
// that the tools share the table with the engine (the vyx_kinds library);
// the engine runs kinds through effect_kind.h.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace vyx {

// How many kinds there are: ids run from 1 to it. Counted from the kind
// list with the registry.
extern const int kEffectCount;

// The words of one effect record: 0 size, 1 id, 2 disabled flag, then its
// parameters (and an image record's pixels).
using Record = std::vector<int32_t>;

struct EffectKind {
    int32_t id;
    std::string_view name;   // the kind's name in script text
    int32_t size;            // default record size in bytes
    const int32_t* defaults; // words 3 .. size / 4 - 1
};

// The kind of an effect id, or null when the id is outside 1 .. kEffectCount.
const EffectKind* FindEffectKind(int32_t id);
// The kind with this name, or null.
const EffectKind* FindEffectKindByName(std::string_view name);

// A fresh copy of the default record of an id in 1 .. kEffectCount.
Record DefaultRecord(const EffectKind& kind);

}  // namespace vyx
