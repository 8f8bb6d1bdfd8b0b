"""Each failure raises the right exception with the engine's own words."""
import struct

import numpy as np
import pytest

import vyx
from conftest import CORDS, PHOTO

GOOD = CORDS.read_bytes()


def with_word(data: bytes, offset: int, value: int) -> bytes:
    changed = bytearray(data)
    struct.pack_into("<i", changed, offset, value)
    return bytes(changed)


def first_record_offset(data: bytes) -> int:
    header_size, _, version, count = struct.unpack_from("<i4sii", data)
    return header_size + (count if version >= 300 else 0)


@pytest.mark.parametrize("data, status, text", [
    (b"not a script at all", 2, "VYS2"),
    (GOOD[:len(GOOD) - 7], 1, "ends at byte"),
    (with_word(GOOD, first_record_offset(GOOD) + 4, 77), 3, "effect id 77 does not exist"),
    (with_word(GOOD, 16, 0), 11, "0 x 300 is not an image size"),
], ids=["not-a-script", "truncated", "unknown-effect", "no-width"])
def test_bad_scripts(data, status, text):
    with pytest.raises(vyx.Error, match=text) as caught:
        vyx.Script.from_bytes(data)
    assert caught.value.status == status


def test_bad_text_names_the_line():
    with pytest.raises(vyx.Error, match=":3:"):
        vyx.Script.from_text("width 8\nheight 8\neffect no-such-kind\n")


def test_work_limit_names_the_record_and_can_be_lifted():
    script = vyx.Script.open(CORDS)
    with pytest.raises(vyx.WorkLimitError) as caught:
        script.render(work_limit=1000)
    cut = caught.value
    assert (cut.record, cut.kind, cut.status) == (0, script.records[0].kind, 9)
    assert script.records[0].kind in str(cut) and "work_limit=None" in str(cut)
    assert cut.image.shape == (script.height, script.width, 3)
    assert np.array_equal(script.render(work_limit=None), script.render())
    with pytest.raises(vyx.WorkLimitError):
        script.apply(np.zeros((50, 60, 3), np.uint8), work_limit=1000)


@pytest.mark.parametrize("call, error, text", [
    (lambda s: s.apply(np.zeros((4, 4), np.uint8)), vyx.Error, "shape"),
    (lambda s: s.apply(np.zeros((4, 4, 3), np.float32)), vyx.Error, "uint8"),
    (lambda s: s.render(size=(0, 10)), vyx.Error, "0 x 10"),
    (lambda s: s.render(size=(30000, 30000)), vyx.Error, "more than the limit"),
    (lambda s: s.render(work_limit=-3), ValueError, "positive"),
    (lambda s: s.records[0].__setitem__(3, 2 ** 31), ValueError, "32 bits"),
    (lambda s: s.records[0][999], vyx.Error, "999"),
    (lambda s: s.add(77), KeyError, "77"),
    (lambda s: s.add("image-layer"), vyx.Error, "script text"),
], ids=["shape", "dtype", "size", "huge-size", "work-limit", "word-range", "word-index", "kind", "image-kind"])
def test_bad_calls(call, error, text):
    with pytest.raises(error, match=text):
        call(vyx.Script.open(CORDS))


def test_files_that_cannot_be_read(tmp_path):
    with pytest.raises(FileNotFoundError):
        vyx.Script.open(tmp_path / "missing.vys")
    cut = tmp_path / "cut.jpg"
    cut.write_bytes(PHOTO.read_bytes()[:20000])
    with pytest.raises(vyx.Error, match="cut.jpg") as caught:
        vyx.read_image(cut)
    assert caught.value.status == 7
    assert vyx.read_image(cut, allow_damaged=True).shape == (400, 600, 3)
    cut.unlink()
    with pytest.raises(vyx.Error, match="unknown image file type"):
        vyx.write_image(tmp_path / "out.gif", np.zeros((2, 2, 3), np.uint8))
    with pytest.raises(vyx.Error):
        vyx.write_image(tmp_path / "no-such-folder" / "out.png", np.zeros((2, 2, 3), np.uint8))
    assert list(tmp_path.iterdir()) == []
