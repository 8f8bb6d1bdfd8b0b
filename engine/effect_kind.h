// What the engine needs of an effect kind: its description (kinds.h) and the
// function that runs it. The tables behind both live with the effects.
#pragma once
#include <cstdint>

#include "engine.h"
#include "kinds.h"
#include "step.h"

namespace vyx {

using EffectFn = void (*)(Engine& e, Step& step);

// The function that runs effect id 1 .. kEffectCount, or null for other ids.
EffectFn EffectRunner(int32_t id);

// Runs one record over the engine's buffers; disabled records do nothing.
void RunEffect(Engine& e, Record& record, bool tileable);

}  // namespace vyx
