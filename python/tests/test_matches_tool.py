"""Renders and applies give exactly the pixels the vyx tool writes."""
import numpy as np
import pytest

import vyx
from conftest import PHOTO, SCRIPTS, pixels


@pytest.fixture(scope="module")
def photo():
    return vyx.read_image(PHOTO)


@pytest.mark.parametrize("path", SCRIPTS, ids=lambda p: p.stem)
def test_render_and_apply_equal_the_tool(path, photo, run_tool, tmp_path):
    script = vyx.Script.open(path)
    run_tool("render", path, "-o", tmp_path / "render.png")
    run_tool("apply", path, PHOTO, "-o", tmp_path / "apply.png")
    assert np.array_equal(script.render(), pixels(tmp_path / "render.png"))
    assert np.array_equal(script.apply(photo), pixels(tmp_path / "apply.png"))


def test_render_at_another_size_equals_the_tool(run_tool, tmp_path):
    path = SCRIPTS[0]
    run_tool("render", path, "--size", "123x45", "-o", tmp_path / "sized.png")
    image = vyx.Script.open(path).render(size=(123, 45))
    assert image.shape == (45, 123, 3)
    assert np.array_equal(image, pixels(tmp_path / "sized.png"))


def test_apply_takes_any_layout_and_keeps_the_shape(photo):
    script = vyx.Script.open(SCRIPTS[0])
    expected = script.apply(photo)
    padded = np.zeros((photo.shape[0], photo.shape[1] * 2, 3), np.uint8)
    padded[:, ::2] = photo
    strided = padded[:, ::2]
    assert not strided.flags.c_contiguous
    assert np.array_equal(script.apply(strided), expected)
    rgba = np.dstack([photo, np.zeros(photo.shape[:2], np.uint8)])
    result = script.apply(rgba)
    assert result.shape == rgba.shape
    assert np.array_equal(result[..., :3], expected)
    assert np.array_equal(photo, vyx.read_image(PHOTO)), "the caller's array is left alone"


def test_text_form_gives_the_same_script():
    for path in SCRIPTS:
        from_text = vyx.Script.open(path.with_suffix(".txt"))
        assert from_text.to_bytes() == path.read_bytes()
        assert vyx.Script.from_text(from_text.to_text()).to_bytes() == path.read_bytes()


def test_written_images_equal_the_tools(photo, run_tool, tmp_path):
    """write_image goes through the tool's writers: the same bytes per format."""
    script = vyx.Script.open(SCRIPTS[0])
    result = script.apply(photo)
    for extension in ("png", "jpg", "bmp"):
        run_tool("apply", SCRIPTS[0], PHOTO, "-o", tmp_path / f"tool.{extension}")
        vyx.write_image(tmp_path / f"mine.{extension}", result)
        assert (tmp_path / f"mine.{extension}").read_bytes() == (tmp_path / f"tool.{extension}").read_bytes()
