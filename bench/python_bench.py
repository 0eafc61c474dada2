#!/usr/bin/python3
"""import yomitas beside the command line, in one run.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python_bench.py [BUILD_DIR]
    (ROUNDS=5, IMAGES=10000 by default)

Figures, each the median of ROUNDS rounds:
- read: wall per image of yomitas.read(path) (each file planned alone, its folder's DOS names
  read for it), of Folder.read(i) (the folder planned once) and of Folder.read_range (the
  folder's 1,000 images as one array) against numpy.fromfile of the same files;
- render: CPU per image of Folder.render(i) (the screen, RGB) and Folder.render_indexed(i) on
  one thread, against the CPU per image of `yomitas render --jobs 1` rendering the same folder
  to PNGs (user + system of the process);
- a Dask pipeline over IMAGES images on a distributed.LocalCluster of one single-threaded worker
  process per core, in blocks that give each worker several: the maximum and mean of each image,
  and its screen rendered and the histogram of its red levels;
  wall per image against `yomitas render --jobs CORES` writing the same images' screens as PNGs.
  The module's render runs the same session as the command, which encodes the screen's PNG; the
  module decodes it into the array, the command writes it to a file.
The images are 100 distinct files of random counts, hard-linked under as many names as asked.
"""

import os
import pathlib
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy

import yomitas

ROUNDS = int(os.environ.get("ROUNDS", "5"))
IMAGES = int(os.environ.get("IMAGES", "10000"))
CORES = os.cpu_count() or 1


def make_folder(folder, count, distinct=100):
    folder.mkdir(parents=True)
    generator = numpy.random.default_rng(29)
    originals = []
    for n in range(min(distinct, count)):
        path = folder / f"I{n:06d}.IMG"
        path.write_bytes(generator.integers(0, 256, 65536, numpy.uint8).tobytes())
        originals.append(path)
    for n in range(len(originals), count):
        os.link(originals[n % len(originals)], folder / f"I{n:06d}.IMG")
    return sorted(folder.iterdir())


def median_of(rounds, measure):
    return statistics.median(measure() for _ in range(rounds))


def wall_per(files, call):
    start = time.perf_counter()
    for path in files:
        call(path)
    return (time.perf_counter() - start) / len(files)


def cpu_per(files, call):
    start = time.process_time()
    for path in files:
        call(path)
    return (time.process_time() - start) / len(files)


def command_cpu_per(executable, inputs, count, out, jobs):
    """CPU (user + system) and wall per image of `yomitas render` of count images to PNGs."""
    shutil.rmtree(out, ignore_errors=True)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run([executable, "render", "--jobs", str(jobs), "--out", str(out),
                    *map(str, inputs)], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    written = sum(1 for _ in pathlib.Path(out).glob("*.png"))
    if written != count:
        raise RuntimeError(f"yomitas render wrote {written} of {count} PNGs")
    return cpu / count, wall / count


def red_histograms(block):
    return numpy.stack([numpy.bincount(screen[:, :, 0].ravel(), minlength=256)
                        for screen in block])


def dask_pipeline(client, folder, block_images):
    import dask
    import yomitas.dask

    images = yomitas.dask.read_folder(folder, block_images=block_images)
    screens = yomitas.dask.render_folder(folder, block_images=block_images)
    peaks = images.max(axis=(1, 2))
    means = images.mean(axis=(1, 2))
    histograms = screens.map_blocks(red_histograms, drop_axis=(2, 3), chunks=(screens.chunks[0],
                                                                            (256,)),
                                    dtype=numpy.intp)
    start = time.perf_counter()
    results = dask.compute(peaks, means, histograms, scheduler=client.get)
    wall = time.perf_counter() - start
    if len(results[0]) != IMAGES or results[2].shape != (IMAGES, 256):
        raise RuntimeError("the pipeline gave a figure short")
    return wall / IMAGES


def main():
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build/default").resolve()
    executable = build / "src" / "host" / "yomitas"
    work = pathlib.Path(tempfile.mkdtemp(prefix="python-bench-"))
    try:
        files = make_folder(work / "thousand", 1000)
        rows = []
        folder = yomitas.Folder(work / "thousand")
        fromfile = lambda p: numpy.fromfile(p, numpy.uint8).reshape(256, 256)  # noqa: E731
        indices = range(len(folder))
        for call in (fromfile, yomitas.read):  # warm the page cache
            wall_per(files, call)
        numpy_read = median_of(ROUNDS, lambda: wall_per(files, fromfile))
        read = median_of(ROUNDS, lambda: wall_per(files[:200], yomitas.read))
        folder_read = median_of(ROUNDS, lambda: wall_per(indices, folder.read))
        rows.append(("yomitas.read(path), each planned alone, wall per image", read, numpy_read,
                     "numpy.fromfile"))
        rows.append(("Folder.read(i), planned once, wall per image", folder_read, numpy_read,
                     "numpy.fromfile"))
        ranged = median_of(ROUNDS, lambda: wall_per([None], lambda _: folder.read_range(
            0, len(folder))) / len(folder))
        stacked = median_of(ROUNDS, lambda: wall_per([None], lambda _: numpy.stack(
            [fromfile(path) for path in files])) / len(files))
        rows.append(("Folder.read_range(0, 1000) as one array, wall per image", ranged, stacked,
                     "numpy.stack of numpy.fromfile"))

        command = median_of(ROUNDS, lambda: command_cpu_per(executable, [work / "thousand"],
                                                            len(files), work / "out", 1)[0])
        render = median_of(ROUNDS, lambda: cpu_per(indices, folder.render))
        indexed = median_of(ROUNDS, lambda: cpu_per(indices, folder.render_indexed))
        rows.append(("Folder.render(i) (screen, RGB), CPU per image", render, command,
                     "yomitas render --jobs 1"))
        rows.append(("Folder.render_indexed(i) (screen), CPU per image", indexed, command,
                     "yomitas render --jobs 1"))

        import distributed
        many = make_folder(work / "many", IMAGES)
        with distributed.LocalCluster(n_workers=CORES, threads_per_worker=1, processes=True,
                                      local_directory=str(work / "dask"),
                                      dashboard_address=None) as cluster, \
                distributed.Client(cluster) as client:
            # Blocks enough for every worker to have several.
            block_images = max(1, min(256, IMAGES // (CORES * 8)))
            dask_pipeline(client, work / "many", block_images)  # the workers' imports
            pipeline = median_of(ROUNDS, lambda: dask_pipeline(client, work / "many",
                                                               block_images))
        command_wall = median_of(ROUNDS, lambda: command_cpu_per(
            executable, [work / "many"], len(many), work / "out", CORES)[1])
        rows.append((f"Dask pipeline, {IMAGES:,} images, {CORES} workers, blocks of "
                     f"{block_images}, wall per image",
                     pipeline, command_wall, f"yomitas render --jobs {CORES}"))

        print("| figure | yomitas (Python) | against | ratio |")
        print("|---|---|---|---|")
        for name, ours, theirs, against in rows:
            print(f"| {name} | {ours * 1e6:,.1f} µs | {against}: {theirs * 1e6:,.1f} µs | "
                  f"{ours / theirs:.2f} |")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
