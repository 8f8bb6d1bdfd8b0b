"""Runs on several threads give the arrays of sequential runs."""
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import vyx
from conftest import PHOTO, SCRIPTS


def test_threads_give_the_sequential_arrays():
    scripts = [vyx.Script.open(path) for path in SCRIPTS]
    photo = vyx.read_image(PHOTO)
    jobs = [(s.render, ()) for s in scripts] + [(s.apply, (photo,)) for s in scripts]
    sequential = [run(*args) for run, args in jobs]
    with ThreadPoolExecutor(max_workers=4) as pool:
        threaded = list(pool.map(lambda job: job[0](*job[1]), jobs * 2))
    for expected, got in zip(sequential * 2, threaded):
        assert np.array_equal(expected, got)
