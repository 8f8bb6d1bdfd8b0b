"""VYX, the image-effects engine, from Python.

A script (a ``.vys`` file or script text) is a list of effect records that
the engine runs into an image, the same bytes on every run::

    import vyx, PIL.Image
    script = vyx.Script.open("demos/data/cords.vys")
    PIL.Image.fromarray(script.render()).save("cords.png")

    photo = vyx.read_image("demos/data/flower.jpg")
    PIL.Image.fromarray(script.apply(photo)).save("cords-over-photo.png")

- ``Script``: open, build, change (words by name), render, apply, save.
- ``kinds()``: the 59 effect kinds and what their words mean.
- ``read_image``, ``write_image``: image files as the ``vyx`` tool reads
  and writes them.
- ``vyx.batch.apply``: one script over many photos, locally or on a
  dask.distributed cluster.
- ``Error``, ``WorkLimitError``: what goes wrong, in the engine's words.
"""
import os
from typing import Union

import numpy as np

from . import _core
from ._errors import Error, WorkLimitError
from ._kinds import Kind, Word, find_kind, kinds
from ._script import DEFAULT, Record, Script, Words

__all__ = ["Script", "Record", "Words", "Kind", "Word", "kinds", "find_kind", "read_image", "write_image",
           "Error", "WorkLimitError", "DEFAULT", "ENGINE_VERSION", "DEFAULT_MAX_PIXELS"]

for _public in (Script, Record, Words, Kind, Word, Error, WorkLimitError, kinds, find_kind):
    _public.__module__ = "vyx"

#: The engine interface's version, "2.5".
ENGINE_VERSION = f"{(_core.VERSION >> 16 & 0xFF) - 48}.{(_core.VERSION & 0xFF) - 48}"
#: Photos of more pixels are refused before they are decoded (2^28).
DEFAULT_MAX_PIXELS = _core.DEFAULT_MAX_PIXELS


def read_image(path: Union[str, os.PathLike], *, max_pixels: int = DEFAULT_MAX_PIXELS,
               allow_damaged: bool = False, auto_orient: bool = False) -> np.ndarray:
    """A PNG, BMP or JPEG file (told apart by its first bytes) as a new
    (height, width, 3) uint8 RGB array, decoded as ``vyx apply`` decodes
    photos: JPEG through the engine's own decoder. A damaged JPEG raises
    Error unless `allow_damaged`; `auto_orient` turns a JPEG upright by its
    EXIF orientation."""
    return _core.read_image(os.fspath(path), max_pixels, allow_damaged, auto_orient)


def write_image(path: Union[str, os.PathLike], image) -> None:
    """Writes an (h, w, 3) or (h, w, 4) uint8 array as PNG, JPEG (quality
    100) or BMP, by the file's extension (PNG without one), exactly as the
    ``vyx`` tool writes its results: whole or not at all."""
    array = np.asarray(image)
    if array.dtype != np.uint8:
        raise Error(f"write_image takes a uint8 array, not {array.dtype}", 11)
    _core.write_image(os.fspath(path), array)
