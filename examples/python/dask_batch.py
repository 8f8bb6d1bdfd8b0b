"""Apply a script to many photos on a Dask cluster.

    python dask_batch.py [SCHEDULER_ADDRESS]

With an address (tcp://host:8786) the photos go to that cluster, whose
workers must see this folder under the same path; without one, a cluster of
two worker processes is started on this machine for the run.
"""
import shutil
import sys
from pathlib import Path

from distributed import Client, LocalCluster

import vyx.batch

DATA = Path(__file__).resolve().parents[2] / "demos" / "data"


def main():
    # Eight photos to spread: copies of the demo photo.
    photos = Path("photos").resolve()
    photos.mkdir(exist_ok=True)
    for i in range(8):
        shutil.copyfile(DATA / "flower.jpg", photos / f"photo{i}.jpg")
    if len(sys.argv) > 1:
        client = Client(sys.argv[1])
    else:
        client = Client(LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None))
    with client:
        problems = vyx.batch.apply(DATA / "molecular2.vys", sorted(photos.iterdir()), "dask-results", client)
    for problem in problems:
        print(f"{problem.photo}: {problem.message}", file=sys.stderr)
    print(f"dask-results: {8 - len(problems)} of 8 photos written on the cluster")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
