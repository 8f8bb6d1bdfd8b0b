"""Render a script to a PNG file with Pillow.

    python render_png.py [SCRIPT.vys] [OUT.png]
"""
import sys
from pathlib import Path

from PIL import Image

import vyx

DATA = Path(__file__).resolve().parents[2] / "demos" / "data"

script_path = sys.argv[1] if len(sys.argv) > 1 else DATA / "cords.vys"
output = sys.argv[2] if len(sys.argv) > 2 else "cords.png"

script = vyx.Script.open(script_path)
Image.fromarray(script.render()).save(output)
print(f"{output}: {script.width} x {script.height}, {len(script)} records")
