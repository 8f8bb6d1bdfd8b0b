"""The effect kinds and their words, as the engine describes them."""
from dataclasses import dataclass
from functools import lru_cache
from typing import Dict, List, Optional, Tuple

from . import _core


@dataclass(frozen=True)
class Word:
    """One parameter word of a kind.

    ``index`` is its place in the record (3 is the first parameter word),
    ``name`` the name records use ("x-offset"; attributes spell it
    ``x_offset``), ``unit`` "pixels", "degrees", "percent", "level 0..255" or
    "", ``default`` its value in a new record, ``range`` the effect's own
    clamping as text ("[1 - width, width - 1]") or None, and ``values`` the
    named values of an enumerated word as (value, name) pairs.
    """

    index: int
    name: str
    meaning: str
    unit: str
    default: int
    range: Optional[str]
    values: Tuple[Tuple[int, str], ...]

    @property
    def attribute(self) -> str:
        """The name as a Python attribute: hyphens become underscores."""
        return self.name.replace("-", "_")

    def value_named(self, name: str) -> int:
        """The value of an enumerated word that `name` names."""
        for value, value_name in self.values:
            if value_name == name:
                return value
        known = ", ".join(repr(n) for _, n in self.values) or "none: the word takes numbers"
        raise ValueError(f"word {self.name!r} has no value named {name!r} (named values: {known})")


@dataclass(frozen=True)
class Kind:
    """One of the engine's effect kinds: its id (1 .. 59), its name in
    script text, the family it belongs to, one line on what it does, its
    words, and its default record (every word, from word 0)."""

    id: int
    name: str
    family: str
    summary: str
    words: Tuple[Word, ...]
    defaults: Tuple[int, ...]

    @property
    def carries_image(self) -> bool:
        """True for the kinds whose records carry an image of the script's size."""
        return self.id in (40, 47)

    def word(self, name: str) -> Word:
        """The word named `name` ("x-offset" or "x_offset"); KeyError listing the words otherwise."""
        found = self._by_name().get(name.replace("_", "-"))
        if found is None:
            raise KeyError(f"{self.name} has no word {name!r}; its words: {', '.join(self.word_names())}")
        return found

    def word_names(self) -> List[str]:
        return [w.name for w in self.words]

    def _by_name(self) -> Dict[str, Word]:
        return {w.name: w for w in self.words}

    def __repr__(self) -> str:
        return f"<vyx.Kind {self.id} {self.name}: {', '.join(self.word_names())}>"


@lru_cache(maxsize=None)
def _all_kinds() -> Tuple[Kind, ...]:
    kinds = []
    for k in _core.kinds():
        words = tuple(Word(w["index"], w["name"], w["meaning"], w["unit"], w["default"], w["range"] or None,
                           tuple(tuple(v) for v in w["values"])) for w in k["words"])
        kinds.append(Kind(k["id"], k["name"], k["family"], k["summary"], words, tuple(k["defaults"])))
    return tuple(kinds)


def kinds() -> List[Kind]:
    """Every effect kind, in id order, with its words (name, meaning, unit,
    default, range and named values)."""
    return list(_all_kinds())


def find_kind(kind) -> Kind:
    """The kind with this id (int) or name (str); KeyError otherwise."""
    for k in _all_kinds():
        if k.id == kind or k.name == kind:
            return k
    raise KeyError(f"no effect kind {kind!r}: kinds are ids 1 .. {len(_all_kinds())} or names "
                   "such as 'noise-octaves' (vyx.kinds() lists them)")
