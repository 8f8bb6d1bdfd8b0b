"""The examples run as written, from a folder of their own."""
import subprocess
import sys

import pytest
from PIL import Image

from conftest import ROOT

EXAMPLES = ROOT / "examples" / "python"


@pytest.mark.parametrize("name, outputs", [
    ("render_png.py", ["cords.png"]),
    ("sweep_animation.py", ["sweep.webp"]),
    ("apply_folder.py", ["applied/flower.png"]),
    ("dask_batch.py", [f"dask-results/photo{i}.png" for i in range(8)]),
])
def test_example_runs(name, outputs, tmp_path):
    subprocess.run([sys.executable, EXAMPLES / name], cwd=tmp_path, check=True)
    for output in outputs:
        Image.open(tmp_path / output).verify()
