import os
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

ROOT = Path(__file__).resolve().parents[2]
DATA = ROOT / "demos" / "data"
SCRIPTS = sorted(DATA.glob("*.vys"))
PHOTO = DATA / "flower.jpg"
CORDS = DATA / "cords.vys"


@pytest.fixture(scope="session")
def tool():
    """The vyx tool the results are compared with: VYX_TOOL, else vyx on PATH."""
    path = os.environ.get("VYX_TOOL") or shutil.which("vyx")
    if not path:
        pytest.fail("set VYX_TOOL to the built vyx tool (build/tools/vyx/vyx)")
    return path


@pytest.fixture(scope="session")
def run_tool(tool):
    def run(*args):
        subprocess.run([tool, *map(str, args), "-q"], check=True)
    return run


def pixels(path) -> np.ndarray:
    return np.asarray(Image.open(path).convert("RGB"))
