"""One script over many photos, on this machine or on a dask.distributed cluster.

    failures = vyx.batch.apply("look.vys", photos, "out/")            # here
    failures = vyx.batch.apply("look.vys", photos, "out/", client)    # on a cluster

Each photo's result is ``out_dir/NAME.EXT`` (NAME the photo's file name
without its extension, EXT from `format`), byte for byte what ``vyx apply``
writes, and each file is written whole or not at all. On a cluster the
workers must see the photos and `out_dir` under the same paths (a shared
file system), and have this package installed. A worker lost in the middle
of a batch costs nothing: the cluster runs its photos again elsewhere.
"""
import os
from dataclasses import dataclass
from typing import Iterable, List, Optional, Union

from . import _core
from ._errors import Error
from ._script import DEFAULT, Script, work_units

_FORMATS = {"png": ".png", "jpg": ".jpg", "jpeg": ".jpg", "bmp": ".bmp"}


@dataclass(frozen=True)
class Problem:
    """A photo whose result failed (nothing written for it), or was cut
    short by the work limit (``cut`` True: the incomplete result was
    written), with the reason."""

    photo: str
    output: str
    message: str
    cut: bool = False


def _apply_one(script: bytes, photo: str, output: str, units: int, max_pixels: int, allow_damaged: bool,
               auto_orient: bool) -> List[Problem]:
    written, error, cut, _ = _core.apply_file(script, photo, output, units, max_pixels, allow_damaged, auto_orient)
    if not written:
        return [Problem(photo, output, error)]
    return [Problem(photo, output, cut, cut=True)] if cut else []


def _identity(value):
    return value


def _outputs(photos: List[str], out_dir: str, extension: str) -> List[str]:
    """The result of each photo; two photos with one name are refused, as
    is a result that would replace a photo."""
    outputs, photo_of = [], {}
    for photo in photos:
        name = os.path.splitext(os.path.basename(photo))[0] + extension
        earlier = photo_of.setdefault(name, photo)
        if earlier != photo:
            raise Error(f"photos {earlier} and {photo} would both be written as {name}", 11)
        outputs.append(os.path.join(out_dir, name))
    inputs = {os.path.realpath(p) for p in photos}
    for output in outputs:
        if os.path.realpath(output) in inputs:
            raise Error(f"the result {output} would replace a photo", 11)
    return outputs


def apply(script: Union[Script, str, os.PathLike], photos: Iterable[Union[str, os.PathLike]],
          out_dir: Union[str, os.PathLike], client=None, *, format: str = "png", work_limit=DEFAULT,
          max_pixels: int = _core.DEFAULT_MAX_PIXELS, allow_damaged: bool = False,
          auto_orient: bool = False) -> List[Problem]:
    """Runs `script` (a Script or a script file) over each photo (JPEG, PNG
    or BMP) and writes each result into `out_dir`, created if missing, in
    `format` ("png", "jpg" or "bmp").

    With a ``dask.distributed.Client`` the photos are spread over its
    workers; without one they run here, one after another (the engine uses
    every core for each). Returns the problems in photo order: photos that
    failed, and photos the work limit cut short. The options are those of
    ``vyx apply``: `work_limit` (see Script.render), `max_pixels`,
    `allow_damaged`, `auto_orient`. Duplicate result names, or a result that
    would replace a photo, raise Error before anything runs.
    """
    if format.lower() not in _FORMATS:
        raise Error(f"unknown format {format!r} (use png, jpg or bmp)", 11)
    script = script if isinstance(script, Script) else Script.open(script)
    data = script.to_bytes()
    photos = [os.path.abspath(os.fspath(p)) for p in photos]
    out_dir = os.path.abspath(os.fspath(out_dir))
    outputs = _outputs(photos, out_dir, _FORMATS[format.lower()])
    options = (work_units(work_limit), max_pixels, allow_damaged, auto_orient)
    os.makedirs(out_dir, exist_ok=True)
    _core.remove_stale_temporaries(outputs)
    if client is None:
        results = [_apply_one(data, photo, output, *options) for photo, output in zip(photos, outputs)]
    else:
        results = _on_cluster(client, data, photos, outputs, options)
    # Writers killed mid-file leave temporaries; those on this machine go.
    _core.remove_stale_temporaries(outputs)
    return [problem for found in results for problem in found]


def _on_cluster(client, data: bytes, photos: List[str], outputs: List[str], options: tuple) -> List[List[Problem]]:
    # The script is a task's result, so that the cluster makes it again if
    # every worker holding it is lost.
    script = client.submit(_identity, data, pure=False)
    tasks = client.map(_apply_one, [script] * len(photos), photos, outputs, *([o] * len(photos) for o in options),
                       pure=False)
    try:
        return client.gather(tasks)
    finally:
        client.cancel(tasks + [script])
