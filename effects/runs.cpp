// The run table: the function that runs each effect kind, by id, from the
// same kind list as the registry. Only the engine links it.
#include <array>

#include "effects/common.h"
#include "effects/kind_list.h"
#include "engine/effect_kind.h"

namespace vyx {
namespace {

// Every record pays for itself from the run's budget before its effect
// runs, so that even a record with nothing to draw counts against it.
template <class Run>
void PaidRecord(Engine& e, Step& step) {
    if (PayWork(e, kWorkPerRecord)) Run{}(e, step);
}

// Entry i runs effect id i + 1, as the kind list orders them.
constexpr auto kRuns = ListKinds([](const KindDeclaration&, auto run) -> EffectFn {
    return PaidRecord<decltype(run)>;
});

}  // namespace

EffectFn EffectRunner(int32_t id) {
    if (id < 1 || id > kEffectCount) return nullptr;
    return kRuns[id - 1];
}

}  // namespace vyx
