"""Sweep one word of a script into an animation: the first record's seed
moves by one per frame, written as a lossless animated WebP.

    python sweep_animation.py [SCRIPT.vys] [OUT.webp] [FRAMES]
"""
import sys
from pathlib import Path

from PIL import Image

import vyx

DATA = Path(__file__).resolve().parents[2] / "demos" / "data"

script_path = sys.argv[1] if len(sys.argv) > 1 else DATA / "ground3.vys"
output = sys.argv[2] if len(sys.argv) > 2 else "sweep.webp"
frames = int(sys.argv[3]) if len(sys.argv) > 3 else 12

script = vyx.Script.open(script_path)
record = script.records[0]
word = record.kind_info.words[0]
start = record.words[word.name]
images = []
for frame in range(frames):
    record.words[word.name] = start + frame
    images.append(Image.fromarray(script.render()))
images[0].save(output, save_all=True, append_images=images[1:], duration=80, loop=0, lossless=True)
print(f"{output}: {frames} frames, {record.kind} word {word.name!r} from {start} to {start + frames - 1}")
