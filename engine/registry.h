// The effect kinds: default records and algorithms, by effect id.
#pragma once
#include "tooling.h"
#include <cstdint>
#include <string_view>

#include "engine.h"

namespace vyx {

using EffectFn = void (*)(Engine& e, int32_t* words);

struct EffectKind {
    int32_t id;
    std::string_view name;   // the kind's name in script text
    int32_t size;            // default record size in bytes
    const int32_t* defaults; // words 3 .. size / 4 - 1
    EffectFn run;            // null until the kind has an algorithm
};

// The kind of an effect id, or null when the id is outside 1 .. 59.
VYX_TOOLING const EffectKind* FindEffectKind(int32_t id);
// The kind with this name, or null.
VYX_TOOLING const EffectKind* FindEffectKindByName(std::string_view name);

// A fresh copy of the default record of an id in 1 .. 59.
VYX_TOOLING Record DefaultRecord(const EffectKind& kind);

// Runs one record over the engine's buffers; disabled records do nothing.
void RunEffect(Engine& e, Record& record);

}  // namespace vyx
