"""Batches write what `vyx apply` writes, here and on a cluster of separate
processes that loses a worker in the middle."""
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

import pytest

import vyx
import vyx.batch
from conftest import CORDS, PHOTO

distributed = pytest.importorskip("distributed")


def copies(folder, count):
    folder.mkdir()
    photos = [folder / f"photo{i:02}.jpg" for i in range(count)]
    for photo in photos:
        shutil.copyfile(PHOTO, photo)
    return photos


@pytest.fixture(scope="module")
def expected(run_tool, tmp_path_factory):
    """The tool's result for the demo photo, by format."""
    folder = tmp_path_factory.mktemp("tool")
    for extension in ("png", "jpg", "bmp"):
        run_tool("apply", CORDS, PHOTO, "-o", folder / f"result.{extension}")
    return {e: (folder / f"result.{e}").read_bytes() for e in ("png", "jpg", "bmp")}


def finished(folder):
    """The results written so far (temporaries of writes under way aside)."""
    return [n for n in os.listdir(folder) if not n.startswith(".")] if folder.is_dir() else []


def only_results(folder):
    """The results, and no temporary left behind."""
    names = sorted(os.listdir(folder))
    assert not [n for n in names if n.startswith(".")], names
    return names


@pytest.mark.parametrize("format", ["png", "jpg", "bmp"])
def test_local_batch_writes_the_tools_bytes(format, expected, tmp_path):
    photos = copies(tmp_path / "photos", 2)
    (tmp_path / "photos" / "broken.jpg").write_bytes(b"not a photo")
    problems = vyx.batch.apply(CORDS, photos + [tmp_path / "photos" / "broken.jpg"], tmp_path / "out", format=format)
    assert [(os.path.basename(p.photo), p.cut) for p in problems] == [("broken.jpg", False)]
    assert only_results(tmp_path / "out") == [f"photo00.{format}", f"photo01.{format}"]
    for name in only_results(tmp_path / "out"):
        assert (tmp_path / "out" / name).read_bytes() == expected[format]


def test_batch_reports_cuts_and_refuses_clashing_names(tmp_path):
    photos = copies(tmp_path / "photos", 1)
    problems = vyx.batch.apply(CORDS, photos, tmp_path / "out", work_limit=1000)
    assert len(problems) == 1 and problems[0].cut and "plasma-clouds" in problems[0].message
    assert only_results(tmp_path / "out") == ["photo00.png"]
    other = tmp_path / "other"
    other.mkdir()
    shutil.copyfile(PHOTO, other / "photo00.png")
    with pytest.raises(vyx.Error, match="both be written as photo00.png"):
        vyx.batch.apply(CORDS, photos + [other / "photo00.png"], tmp_path / "out2")
    with pytest.raises(vyx.Error, match="would replace a photo"):
        vyx.batch.apply(CORDS, [other / "photo00.png"], other)
    assert not (tmp_path / "out2").exists()


def start(args, log):
    return subprocess.Popen([sys.executable, "-m", *args], stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)


@pytest.fixture
def cluster(tmp_path):
    """A scheduler and two workers, a and b, each a process of its own on
    127.0.0.1, with one thread each."""
    address_file = str(tmp_path / "scheduler.json")
    processes = {}
    with open(tmp_path / "cluster.log", "w") as log:
        processes["scheduler"] = start(["distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
                                        "--no-dashboard", "--scheduler-file", address_file], log)
        for name in ("a", "b"):
            processes[name] = start(["distributed.cli.dask_worker", "--scheduler-file", address_file,
                                     "--host", "127.0.0.1", "--nthreads", "1", "--no-nanny", "--no-dashboard",
                                     "--name", name, "--local-directory", str(tmp_path / name)], log)
        client = None
        try:
            client = distributed.Client(scheduler_file=address_file, timeout=300)
            client.wait_for_workers(2, timeout=300)
            yield client, processes
        finally:
            if client is not None:
                client.close()
            for process in processes.values():
                if process.poll() is None:
                    os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def worker_of_last_task(client, processes):
    """The worker process running the batch's one remaining task, if only one remains."""
    busy = [(address, tasks) for address, tasks in client.processing().items() if tasks]
    if len(busy) != 1 or len(busy[0][1]) != 1:
        return None
    return processes[client.scheduler_info()["workers"][busy[0][0]]["name"]]


def test_cluster_batch_survives_a_lost_worker(cluster, expected, tmp_path):
    """One photo is a pipe that the test feeds only once the worker reading it
    has been killed: the cluster runs that photo again on the other worker."""
    client, processes = cluster
    photos = copies(tmp_path / "photos", 6)
    pipe = tmp_path / "photos" / "piped.jpg"
    os.mkfifo(pipe)
    out = tmp_path / "out"
    outcome = {}
    batch = threading.Thread(target=lambda: outcome.update(problems=vyx.batch.apply(CORDS, photos + [pipe], out,
                                                                                    client)))
    batch.start()
    # Once the six plain photos are done, only the pipe's task is left.
    while not (len(finished(out)) == len(photos) and worker_of_last_task(client, processes)):
        assert batch.is_alive()
        time.sleep(0.05)
    victim = worker_of_last_task(client, processes)
    os.killpg(victim.pid, signal.SIGKILL)
    victim.wait()
    with open(pipe, "wb") as feed:
        feed.write(PHOTO.read_bytes())
    batch.join()
    assert outcome["problems"] == []
    assert only_results(out) == sorted(f"{p.stem}.png" for p in photos + [pipe])
    for name in only_results(out):
        assert (out / name).read_bytes() == expected["png"]
