"""Apply a script to every photo in a folder, writing PNG files as
`vyx apply` does; failures are listed, the other photos still written.

    python apply_folder.py [SCRIPT.vys] [PHOTO_FOLDER] [OUT_FOLDER]
"""
import sys
from pathlib import Path

import vyx.batch

DATA = Path(__file__).resolve().parents[2] / "demos" / "data"

script_path = sys.argv[1] if len(sys.argv) > 1 else DATA / "bricks2.vys"
folder = Path(sys.argv[2]) if len(sys.argv) > 2 else DATA
out = sys.argv[3] if len(sys.argv) > 3 else "applied"

photos = sorted(p for p in folder.iterdir() if p.suffix.lower() in (".jpg", ".jpeg", ".png", ".bmp"))
problems = vyx.batch.apply(script_path, photos, out)
for problem in problems:
    print(f"{problem.photo}: {problem.message}", file=sys.stderr)
print(f"{out}: {len(photos) - sum(not p.cut for p in problems)} of {len(photos)} photos written")
sys.exit(1 if problems else 0)
