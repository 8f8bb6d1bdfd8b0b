// The registry of effect kinds, built from their declarations: each kind's
// record size and default words follow from its declared words.
#include <algorithm>
#include <array>

#include "effects/kind_list.h"
#include "engine/kinds.h"

namespace vyx {
namespace {

// The declarations by id (entry i declares id i + 1); the effect functions
// the list names are not taken.
constexpr auto kDeclarations = ListKinds([](const KindDeclaration& kind, auto) { return &kind; });

// Every word from 3 to the last is declared, once and in order, so the
// declared words are the record.
constexpr bool WordsFillTheRecords() {
    for (const KindDeclaration* kind : kDeclarations) {
        if (kind->words.empty()) return false;
        for (size_t i = 0; i < kind->words.size(); ++i) {
            if (kind->words[i].word != static_cast<int32_t>(3 + i)) return false;
        }
    }
    return true;
}
static_assert(WordsFillTheRecords(), "a declaration lists words 3 .. last in order");

constexpr size_t AllWordCount() {
    size_t count = 0;
    for (const KindDeclaration* kind : kDeclarations) count += kind->words.size();
    return count;
}

// The default words of every kind, one after another in id order.
constexpr auto kAllDefaults = [] {
    std::array<int32_t, AllWordCount()> defaults{};
    size_t at = 0;
    for (const KindDeclaration* kind : kDeclarations) {
        for (const WordInfo& w : kind->words) defaults[at++] = w.fallback;
    }
    return defaults;
}();

constexpr auto kKinds = [] {
    std::array<EffectKind, kDeclarations.size()> table{};
    size_t at = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const KindDeclaration& d = *kDeclarations[i];
        const auto words = static_cast<int32_t>(d.words.size());
        table[i] = {d.id, d.name, (3 + words) * 4, kAllDefaults.data() + at};
        at += d.words.size();
    }
    return table;
}();

}  // namespace

constinit const int kEffectCount = static_cast<int>(kDeclarations.size());

const KindDeclaration* FindKindDeclaration(int32_t id) {
    if (id < 1 || id > kEffectCount) return nullptr;
    return kDeclarations[id - 1];
}

const EffectKind* FindEffectKind(int32_t id) {
    if (id < 1 || id > kEffectCount) return nullptr;
    return &kKinds[id - 1];
}

const EffectKind* FindEffectKindByName(std::string_view name) {
    auto it = std::find_if(kKinds.begin(), kKinds.end(), [&](const EffectKind& k) { return k.name == name; });
    return it == kKinds.end() ? nullptr : &*it;
}

Record DefaultRecord(const EffectKind& kind) {
    Record r(kind.size / 4);
    r[0] = kind.size;
    r[1] = kind.id;
    r[2] = 0;
    std::copy(kind.defaults, kind.defaults + r.size() - 3, r.begin() + 3);
    return r;
}

}  // namespace vyx
