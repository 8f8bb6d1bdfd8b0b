"""Two Python threads rendering two scripts against the same renders one
after the other: the engine releases the GIL, so on two free cores the
threads take about half the time. Each engine keeps to its calling thread
(VYX_THREADS=1), so the cores come from the Python threads alone.

    VYX_THREADS=1 python bench/python_threads.py [ROUNDS]

Prints the best of ROUNDS (default 5) for each and their ratio; the
arrays of both ways are checked to be equal.
"""
import os
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

os.environ.setdefault("VYX_THREADS", "1")

import numpy as np  # noqa: E402

import vyx  # noqa: E402

DATA = Path(__file__).resolve().parents[1] / "demos" / "data"
SIZE = (1024, 1024)


def best(run, rounds):
    """The best wall time, the processor time over the wall time of that
    round (about 2 when two threads run at once), and the result."""
    times = []
    for _ in range(rounds):
        start, cpu = time.perf_counter(), time.process_time()
        result = run()
        wall = time.perf_counter() - start
        times.append((wall, (time.process_time() - cpu) / wall))
    wall, busy = min(times)
    return wall, busy, result


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    # Two scripts of the same cost, so that neither thread waits for the other.
    scripts = [vyx.Script.open(DATA / "inside_the_robot.vys") for _ in range(2)]
    render = lambda script: script.render(size=SIZE)  # noqa: E731
    sequential, busy_sequential, one_by_one = best(lambda: [render(s) for s in scripts], rounds)
    with ThreadPoolExecutor(max_workers=2) as pool:
        threaded, busy_threaded, together = best(lambda: list(pool.map(render, scripts)), rounds)
    assert all(np.array_equal(a, b) for a, b in zip(one_by_one, together)), "threads changed the images"
    print(f"sequential {sequential:.3f} s ({busy_sequential:.2f} cores busy), two threads {threaded:.3f} s "
          f"({busy_threaded:.2f} cores busy): {threaded / sequential:.2f} x "
          f"({os.cpu_count()} cores, VYX_THREADS={os.environ['VYX_THREADS']})")


if __name__ == "__main__":
    main()
