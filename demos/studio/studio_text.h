// Text the studio's parts share: the engine's names as Qt strings.
#pragma once
#include <QString>
#include <cstdint>
#include <string_view>

#include "engine/kinds.h"

namespace studio {

inline QString Text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The name of a kind the document holds (its ids are checked on load).
inline QString KindName(int32_t id) { return Text(vyx::FindEffectKind(id)->name); }

}  // namespace studio
