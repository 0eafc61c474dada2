"""The package from many threads: the same results as one thread, and the GIL let go meanwhile."""

import concurrent.futures
import os

import numpy
import pytest

import yomitas


def test_eight_threads_give_the_same_results_as_one(bundled, tmp_path):
    for n, image in enumerate(bundled):
        (tmp_path / f"{n}{image.name}").write_bytes(image.read_bytes())
    folder = yomitas.Folder(tmp_path)
    calls = [lambda image=image, scale=scale: yomitas.render(image, colour_scale=scale)
             for image in bundled for scale in range(1, 6)]
    calls += [lambda image=image: yomitas.render(image, hard_copy=True) for image in bundled]
    calls += [lambda image=image: yomitas.render_indexed(yomitas.read(image), picture=True)
              for image in bundled]
    calls += [lambda i=i: (folder.read(i), folder.info(i)["total_counts"],
                           folder.render(i, picture=True, colour_scale="hot"))
              for i in range(len(folder))]
    calls *= 3
    alone = [call() for call in calls]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        together = list(pool.map(lambda call: call(), calls))
    for one, other in zip(alone, together):
        for part, same in zip(one if isinstance(one, tuple) else (one,),
                              other if isinstance(other, tuple) else (other,)):
            numpy.testing.assert_array_equal(part, same)


def test_a_render_lets_other_python_threads_run(tmp_path, monkeypatch):
    # A render of samples writes them into a scratch folder of the temporary folder, which it
    # makes and removes inside the call. This thread can list it only while the call runs, and
    # only when the call does not hold the GIL: with the GIL held it never sees the folder.
    scratch = tmp_path / "tmp"
    scratch.mkdir()
    monkeypatch.setenv("TMPDIR", str(scratch))
    samples = numpy.random.default_rng(3).integers(0, 256, (256, 256), numpy.uint8)
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        for _ in range(100):
            rendering = pool.submit(yomitas.render, samples, hard_copy=True)
            while not rendering.done():
                if os.listdir(scratch):
                    rendering.result()
                    return
            rendering.result()
    pytest.fail("no other thread ran while the renders ran: they held the GIL")
