// What the engine needs of an effect kind. The engine runs records through
// this interface; the table of kinds behind it lives with the effects.
#pragma once
#include "tooling.h"
#include <cstdint>
#include <span>
#include <string_view>

#include "engine.h"
#include "step.h"

namespace vyx {

using EffectFn = void (*)(Engine& e, Step& step);

struct EffectKind {
    int32_t id;
    std::string_view name;   // the kind's name in script text
    int32_t size;            // default record size in bytes
    const int32_t* defaults; // words 3 .. size / 4 - 1
    EffectFn run;
};

// The kind of an effect id, or null when the id is outside 1 .. 59.
VYX_TOOLING const EffectKind* FindEffectKind(int32_t id);
// The kind with this name, or null.
VYX_TOOLING const EffectKind* FindEffectKindByName(std::string_view name);

// A fresh copy of the default record of an id in 1 .. 59.
VYX_TOOLING Record DefaultRecord(const EffectKind& kind);

// Runs one record over the engine's buffers; disabled records do nothing.
void RunEffect(Engine& e, Record& record, bool tileable);

}  // namespace vyx
