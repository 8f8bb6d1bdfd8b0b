"""Scripts and their records."""
import os
import struct
import tempfile
from typing import Iterator, List, Mapping, Optional, Tuple, Union

import numpy as np

from . import _core
from ._errors import Error, WorkLimitError
from ._kinds import Kind, Word, find_kind

_MAGIC = b"VYS2"
_FLAG_BYTES_VERSION = 300
_NEW_SCRIPT_VERSION = 301
_INT32 = (-(2 ** 31), 2 ** 31 - 1)
_PACKED_LENGTH_OFFSET = 13 * 4  # an image record's packed-length word

# The work limit the engine uses when none is given, as the vyx tool reads it.
DEFAULT = "default"


def work_units(work_limit) -> int:
    """The engine's work limit for a ``work_limit`` argument: DEFAULT (the
    VYX_WORK_LIMIT environment variable, a count or "none", else the
    engine's default), None (no limit) or a positive count of units."""
    if work_limit is None:
        return -1
    if isinstance(work_limit, str) and work_limit == DEFAULT:
        text = os.environ.get("VYX_WORK_LIMIT", "")
        if text == "none":
            return -1
        return int(text) if text.isdigit() and int(text) > 0 else 0
    if isinstance(work_limit, bool) or not isinstance(work_limit, int) or work_limit <= 0:
        raise ValueError(f"work_limit must be a positive number of units or None (no limit), not {work_limit!r}")
    return work_limit


def _header_word(header: bytes, index: int) -> int:
    return struct.unpack_from("<i", header, index * 4)[0]


def _new_header(width: int, height: int, buffers: int) -> bytes:
    header = bytearray(100)
    struct.pack_into("<i4siiiii", header, 0, 100, _MAGIC, _NEW_SCRIPT_VERSION, 0, width, height, 0)
    struct.pack_into("<ii", header, 92, buffers, 1)
    return bytes(header)


def _check_int32(name: str, value) -> int:
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name} takes an integer, not {type(value).__name__}")
    value = int(value)
    if not _INT32[0] <= value <= _INT32[1]:
        raise ValueError(f"{name} must fit in 32 bits: {value} is out of range")
    return value


def _is_script_bytes(data: bytes) -> bool:
    return len(data) >= 8 and data[4:8] == _MAGIC


def _mode_for(path: str) -> int:
    try:
        return os.stat(path).st_mode & 0o7777
    except FileNotFoundError:
        return 0o666 & ~_umask()


def _umask() -> int:
    """The process's umask, read without changing it (other threads may be
    creating files)."""
    try:
        with open("/proc/self/status") as status:
            for line in status:
                if line.startswith("Umask:"):
                    return int(line.split()[1], 8)
    except OSError:
        pass
    return 0o022


def _write_whole(path: str, data: bytes) -> None:
    """Writes `path` through a temporary file beside it, so that a failure
    never leaves a partial file or harms an existing one."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(prefix=".vyx-save-", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            # A replaced file keeps its permissions; a new one gets the usual.
            os.fchmod(f.fileno(), _mode_for(path))
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


class Script:
    """A VYX script: an ordered list of effect records and an image size.

    Make one with ``Script.open(path)`` (a ``.vys`` file or script text),
    ``Script.from_bytes(data)``, ``Script.from_text(text)``, or
    ``Script(width, height)`` for an empty one to fill with ``add``.

    ``render()`` makes a new image, ``apply(image)`` runs the script over an
    image; both return numpy ``uint8`` arrays of shape (height, width, 3 or
    4), RGB(A), and release the GIL while the engine works. ``records``
    gives the records, whose words read and change by name::

        script = vyx.Script.open("cords.vys")
        script.records[0].seed = 7
        PIL.Image.fromarray(script.render()).save("cords.png")

    Every run starts from the script as it stands (words an effect clamps
    during a run are not kept), so runs never depend on each other.
    """

    def __init__(self, width: int, height: int, *, buffers: int = 1):
        """An empty script of width x height pixels with `buffers` layer buffers."""
        self._load(_new_header(_check_int32("width", width), _check_int32("height", height),
                               _check_int32("buffers", buffers)))

    # --- making scripts -----------------------------------------------------

    @classmethod
    def from_bytes(cls, data: bytes) -> "Script":
        """The script stored in `data` (the bytes of a ``.vys`` file)."""
        script = cls.__new__(cls)
        script._load(bytes(data))
        return script

    @classmethod
    def from_text(cls, text: str, base_dir: Optional[str] = None) -> "Script":
        """The script that script text compiles to (docs/script-text.md);
        image files it names are looked up under `base_dir` (default: the
        current folder)."""
        return cls.from_bytes(_core.compile_text(text, "script text", base_dir or ""))

    @classmethod
    def open(cls, path: Union[str, os.PathLike]) -> "Script":
        """Reads a ``.vys`` file, or a script text file (told apart by their
        first bytes); a text's image files are looked up beside it."""
        path = os.fspath(path)
        with open(path, "rb") as f:
            data = f.read()
        if _is_script_bytes(data):
            return cls.from_bytes(data)
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError:
            raise Error(f"{path}: neither a script (no VYS2 header) nor script text", 2) from None
        return cls.from_bytes(_core.compile_text(text, path, os.path.dirname(path)))

    def __reduce__(self):
        # Pickled (for processes, Dask) as its bytes.
        return (Script.from_bytes, (self.to_bytes(),))

    def copy(self) -> "Script":
        """An independent copy."""
        return Script.from_bytes(self.to_bytes())

    def _load(self, data: bytes) -> None:
        model = _core.Model()
        self._header = model.load(data)
        self._model = model
        self._bytes = data

    # --- saving -------------------------------------------------------------

    def to_bytes(self) -> bytes:
        """The script as ``.vys`` bytes. A script that was not changed gives
        back the bytes it was made from."""
        if self._bytes is None:
            self._bytes = self._serialize(self._model.record_count(), b"", None)
        return self._bytes

    def to_text(self) -> str:
        """The script as script text; ``Script.from_text`` gives it back."""
        return _core.dump_text(self.to_bytes())

    def save(self, path: Union[str, os.PathLike]) -> None:
        """Writes the script to `path`, whole or not at all: script text for a
        name ending in ``.txt``, ``.vys`` bytes otherwise."""
        path = os.fspath(path)
        data = self.to_text().encode("utf-8") if path.endswith(".txt") else self.to_bytes()
        _write_whole(path, data)

    def _serialize(self, count: int, extra_record: bytes, extra_flag: Optional[int]) -> bytes:
        """The stored form of the records (and one more, if given): full-size
        records, images raw."""
        model = self._model
        flags = [model.tileable(i) & 0xFF for i in range(count)]
        if extra_flag is not None:
            flags.append(extra_flag & 0xFF)
            count += 1
        header = bytearray(self._header[:_header_word(self._header, 0)])
        struct.pack_into("<i", header, 12, count)
        if _header_word(header, 2) < _FLAG_BYTES_VERSION and any(f != header[24] for f in flags):
            # Only scripts that store a flag per record can hold these flags.
            struct.pack_into("<i", header, 8, _NEW_SCRIPT_VERSION)
        parts = [bytes(header)]
        if _header_word(header, 2) >= _FLAG_BYTES_VERSION:
            parts.append(bytes(flags))
        for i in range(model.record_count()):
            record = bytearray(model.record_bytes(i))
            if struct.unpack_from("<i", record, 4)[0] in (40, 47):
                struct.pack_into("<i", record, _PACKED_LENGTH_OFFSET, 0)
            parts.append(bytes(record))
        parts.append(extra_record)
        return b"".join(parts)

    def _changed(self) -> None:
        self._bytes = None

    # --- what it holds ------------------------------------------------------

    @property
    def width(self) -> int:
        """The script's own image width in pixels."""
        return _header_word(self._header, 4)

    @property
    def height(self) -> int:
        """The script's own image height in pixels."""
        return _header_word(self._header, 5)

    @property
    def records(self) -> List["Record"]:
        """The records in run order, as live views: changing one changes the script."""
        return [Record(self, i) for i in range(self._model.record_count())]

    def __len__(self) -> int:
        """The number of records."""
        return self._model.record_count()

    def __iter__(self) -> Iterator["Record"]:
        """The records in run order."""
        return iter(self.records)

    def add(self, kind: Union[str, int], tileable: bool = True, **words) -> "Record":
        """Appends a record of `kind` (a name such as "noise-octaves", or an
        id) with its default words, then sets the words given by name
        (``script.add("noise-octaves", seed=7, blend="screen")``). Returns
        the new record. Kinds that carry an image cannot be added here:
        write them in script text."""
        k = find_kind(kind)
        if k.carries_image:
            raise Error(f"{k.name} carries an image of the script's size; add it in script text", 11)
        unknown = [name for name in words if name.replace("_", "-") not in k.word_names()]
        if unknown:
            raise KeyError(f"{k.name} has no word {unknown[0]!r}; its words: {', '.join(k.word_names())}")
        record = struct.pack(f"<{len(k.defaults)}i", *k.defaults)
        data = self._serialize(self._model.record_count(), record, int(bool(tileable)))
        previous = (self._header, self._model, self._bytes)
        self._load(data)
        added = Record(self, len(self) - 1)
        try:
            for name, value in words.items():
                added.words[name] = value
        except BaseException:
            self._header, self._model, self._bytes = previous
            raise
        return added

    # --- running ------------------------------------------------------------

    def render(self, size: Optional[Tuple[int, int]] = None, *, work_limit=DEFAULT) -> np.ndarray:
        """A new image of the script: a numpy uint8 array of shape (height,
        width, 3), RGB, at the script's own size or at ``size=(width,
        height)``. The pixels are those of the PNG ``vyx render`` writes.

        ``work_limit`` bounds the work of the run: the default is the
        engine's (or VYX_WORK_LIMIT's), a number sets it, None lifts it. A
        run the limit cuts short raises WorkLimitError, which holds the
        incomplete image. Other failures raise Error.
        """
        width, height = (0, 0) if size is None else size
        if size is not None and (_check_int32("width", width) < 1 or _check_int32("height", height) < 1):
            raise Error(f"the engine cannot hold an image of {width} x {height}", 11)
        image, record, effect_id = _core.render(self.to_bytes(), width, height, work_units(work_limit))
        return self._whole(image, record, effect_id)

    def apply(self, image, *, work_limit=DEFAULT) -> np.ndarray:
        """The script run over `image`, an (h, w, 3) RGB or (h, w, 4) RGBA
        uint8 array (any strides); returns a new array of the same shape. The
        result equals what ``vyx apply`` writes for the same photo. A fourth
        channel goes to the engine as each pixel's fourth byte (a few effects
        read or write it) and comes back from it. ``work_limit`` as for
        ``render``."""
        array = np.asarray(image)
        if array.dtype != np.uint8 or array.ndim != 3 or array.shape[2] not in (3, 4):
            raise Error("apply takes a uint8 array of shape (height, width, 3) or (height, width, 4), "
                        f"not {array.dtype} of shape {array.shape}", 11)
        result, record, effect_id = _core.apply(self.to_bytes(), array, work_units(work_limit))
        return self._whole(result, record, effect_id)

    def _whole(self, image: np.ndarray, record: int, effect_id: int) -> np.ndarray:
        if record >= 0:
            raise WorkLimitError(record, find_kind(effect_id).name, effect_id, image)
        return image

    def __repr__(self) -> str:
        kinds = ", ".join(r.kind for r in self.records[:8]) + (", ..." if len(self) > 8 else "")
        return f"<vyx.Script {self.width} x {self.height}, {len(self)} records: {kinds}>"


class Words(Mapping):
    """A record's words by name ("x-offset" or "x_offset"), read and written:
    ``record.words["radius"] = 10``. Enumerated words also take a value's
    name (``record.words["blend"] = "screen"``)."""

    def __init__(self, record: "Record"):
        self._record = record

    def _word(self, name: str) -> Word:
        return self._record.kind_info.word(name)

    def __getitem__(self, name: str) -> int:
        return self._record[self._word(name).index]

    def __setitem__(self, name: str, value) -> None:
        word = self._word(name)
        if isinstance(value, str):
            value = word.value_named(value)
        self._record[word.index] = _check_int32(word.name, value)

    def __iter__(self) -> Iterator[str]:
        return iter(self._record.kind_info.word_names())

    def __len__(self) -> int:
        return len(self._record.kind_info.words)

    def __repr__(self) -> str:
        return "{" + ", ".join(f"{name!r}: {value}" for name, value in self.items()) + "}"


class Record:
    """One record (step) of a script: a view that reads and writes the script.

    ``kind`` is the kind's name, ``id`` its effect id, ``tileable`` and
    ``enabled`` its flags; the words read and write by name as attributes
    (``record.x_offset``) or through ``record.words``, and by index as
    ``record[3]`` (word 3 is the first parameter word).
    """

    __slots__ = ("_script", "_index")

    def __init__(self, script: Script, index: int):
        object.__setattr__(self, "_script", script)
        object.__setattr__(self, "_index", index)

    @property
    def index(self) -> int:
        """The record's place in the script, from 0."""
        return self._index

    @property
    def id(self) -> int:
        """The effect id, 1 .. 59."""
        return self[1]

    @property
    def kind_info(self) -> Kind:
        """The record's Kind, with what each word means."""
        return find_kind(self.id)

    @property
    def kind(self) -> str:
        """The kind's name, e.g. "noise-octaves"."""
        return self.kind_info.name

    @property
    def words(self) -> Words:
        """The words by name, as a mutable mapping."""
        return Words(self)

    @property
    def tileable(self) -> bool:
        """True when the effect wraps around the image edges."""
        return self._script._model.tileable(self._index) != 0

    @tileable.setter
    def tileable(self, value: bool) -> None:
        self._script._model.set_tileable(self._index, int(bool(value)))
        self._script._changed()

    @property
    def enabled(self) -> bool:
        """False for a record that is disabled (does nothing)."""
        return self[2] == 0

    @enabled.setter
    def enabled(self, value: bool) -> None:
        self[2] = 0 if value else 1

    def __getitem__(self, word: int) -> int:
        """Word `word` of the record by index (0 size, 1 id, 2 disabled flag, 3 on parameters)."""
        return self._script._model.word(self._index, word)

    def __setitem__(self, word: int, value: int) -> None:
        """Sets word `word` by index to a 32-bit value."""
        self._script._model.set_word(self._index, word, _check_int32(f"word {word}", value))
        self._script._changed()

    def __getattr__(self, name: str) -> int:
        try:
            return self.words[name]
        except KeyError as e:
            raise AttributeError(e.args[0]) from None

    def __setattr__(self, name: str, value) -> None:
        if name in Record.__dict__:
            object.__setattr__(self, name, value)
            return
        try:
            self.words[name] = value
        except KeyError as e:
            raise AttributeError(e.args[0]) from None

    def __dir__(self):
        return sorted(set(super().__dir__()) | {w.attribute for w in self.kind_info.words})

    def __repr__(self) -> str:
        flags = (" tileable" if self.tileable else "") + ("" if self.enabled else " disabled")
        return f"<vyx.Record {self._index}: {self.kind}{flags} {self.words!r}>"
