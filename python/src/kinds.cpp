// The effect kinds and what each of their words means, as plain Python
// values for vyx.kinds().
#include <pybind11/stl.h>

#include "core.h"
#include "effects/effect_words.h"
#include "engine/kinds.h"

namespace vyx::python {
namespace {

// One word of an effect kind as a dict. Its named values become a list of (value, name) tuples,
// "default" comes from the word's fallback, and "range" is the clamp rendered as text.
py::dict WordOf(const WordInfo& info) {
    py::list values;
    for (const WordValue& v : info.values) values.append(py::make_tuple(v.value, std::string(v.name)));
    py::dict word;
    word["index"] = info.word;
    word["name"] = std::string(info.name);
    word["meaning"] = std::string(info.meaning);
    word["unit"] = std::string(WordUnitName(info.unit));
    word["default"] = info.fallback;
    word["range"] = ClampText(info.clamp);
    word["values"] = values;
    return word;
}

// Kind ids run from 1 to kEffectCount inclusive, so the list is in id order. Each entry pairs the
// kind's name and default record with the family, summary and words from its word table.
py::list Kinds() {
    py::list kinds;
    for (int32_t id = 1; id <= kEffectCount; ++id) {
        const EffectKind* kind = FindEffectKind(id);
        const EffectWords table = EffectWordTable(id);
        py::list words;
        for (const WordInfo& info : table.words) words.append(WordOf(info));
        py::dict entry;
        entry["id"] = id;
        entry["name"] = std::string(kind->name);
        entry["family"] = std::string(table.family);
        entry["summary"] = std::string(table.summary);
        const Record defaults = DefaultRecord(*kind);
        entry["defaults"] = py::cast(defaults);
        entry["words"] = words;
        kinds.append(entry);
    }
    return kinds;
}

}  // namespace

void DefineKinds(py::module_& m) {
    m.def("kinds", &Kinds, "Every effect kind with its default record and its words, as dicts.");
}

}  // namespace vyx::python
