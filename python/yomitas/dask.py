"""A folder's images as dask arrays, read or rendered in blocks where the dask workers are.

``read_folder(path)`` plans the folder once here, as :class:`yomitas.Folder` does, and gives a
lazy ``uint8`` array of shape (images, 256, 256) in the chooser's order; ``render_folder(path)``
gives their renders the same way. The plan is one node of the graph, sent to each worker once:
a worker never lists the folder. Each block of about 256 images is one task (a million images
are a few thousand tasks), which reads or renders its images through the program's own code::

    import distributed
    import yomitas.dask

    with distributed.Client() as client:        # a local cluster of all cores
        images = yomitas.dask.read_folder("archive", recursive=True)
        peaks = images.max(axis=(1, 2)).compute()

An image that cannot be read stops the computation with a ``ValueError`` naming its file. With
``errors="mask"`` it gives zeros instead, and the call returns a pair: the array and a boolean
dask array ``valid`` of one entry per image, false for those.
"""

import dask
import dask.array
import numpy

import yomitas

__all__ = ["read_folder", "render_folder"]

BLOCK_IMAGES = 256
_ERRORS = ("raise", "mask")


def read_folder(path, recursive=False, block_images=BLOCK_IMAGES, errors="raise"):
    """The images of the folder ``path`` as a dask array (images, 256, 256) of ``uint8``.

    They are those :class:`yomitas.Folder` plans (with ``recursive`` true, its subfolders'
    too), indexed as it indexes them, in blocks of ``block_images`` along the first axis (the
    last may be shorter). With ``errors`` "raise" (the default) a file that cannot be read
    raises ``ValueError`` naming it; with "mask" it gives zeros, and the call returns
    ``(images, valid)``, ``valid`` a boolean dask array (images,), false for such files. The
    folder should not change while the array is computed: its images are those planned here.
    """
    folder = yomitas.Folder(path, recursive)
    return _blocks(folder, None, (256, 256), (), block_images, errors)


def render_folder(path, recursive=False, level=128, width=256, colour_scale="grey",
                  picture=False, hard_copy=False, block_images=BLOCK_IMAGES, errors="raise"):
    """The images of the folder ``path`` rendered, as a dask array.

    ``recursive`` is as for :func:`read_folder`; each image is rendered as :func:`yomitas.render`
    renders it for the window ``level`` and ``width``, the ``colour_scale`` and ``picture`` or
    ``hard_copy``. Its shape is (images,) and the shape of one render: (400, 640, 3) for the screen,
    (256, 256, 3) with ``picture=True``, the page's grey levels (402, 640) with ``hard_copy=True``.
    ``block_images`` and ``errors`` are as for :func:`read_folder`.
    """
    folder = yomitas.Folder(path, recursive)
    options = {"level": level, "width": width, "colour_scale": colour_scale,
               "picture": picture, "hard_copy": hard_copy}
    # One render here gives the shape, and a wrong option its ValueError before the graph.
    shape = yomitas.render(numpy.zeros((256, 256), numpy.uint8), **options).shape
    return _blocks(folder, _render_one, shape, tuple(sorted(options.items())), block_images,
                   errors)


def _blocks(folder, work, shape, options, block_images, errors):
    if block_images < 1:
        raise ValueError("a block holds at least one image")
    if errors not in _ERRORS:
        raise ValueError(f"errors={errors!r}: expected 'raise' or 'mask'")
    masked = errors == "mask"
    count = len(folder)
    if count == 0:
        empty = dask.array.zeros((0, *shape), dtype=numpy.uint8, chunks=(1, *shape))
        return (empty, dask.array.zeros((0,), dtype=bool, chunks=1)) if masked else empty
    planned = dask.delayed(folder)  # one node: each worker receives the plan once
    images = []
    valid = []
    for start in range(0, count, block_images):
        stop = min(start + block_images, count)
        task = dask.delayed(_block, pure=True)(planned, work, options, shape, start, stop,
                                                masked)
        if masked:
            images.append(dask.array.from_delayed(task[0], shape=(stop - start, *shape),
                                                  dtype=numpy.uint8))
            valid.append(dask.array.from_delayed(task[1], shape=(stop - start,), dtype=bool))
        else:
            images.append(dask.array.from_delayed(task, shape=(stop - start, *shape),
                                                  dtype=numpy.uint8))
    joined = dask.array.concatenate(images, axis=0)
    return (joined, dask.array.concatenate(valid)) if masked else joined


def _block(folder, work, options, shape, start, stop, masked):
    if work is None:  # reads: the block at once, as export reads a batch
        return folder.read_range(start, stop, "mask" if masked else "raise")
    block = numpy.zeros((stop - start, *shape), numpy.uint8)
    valid = numpy.ones(stop - start, bool)
    for index in range(start, stop):
        try:
            block[index - start] = work(folder, index, dict(options))
        except ValueError:
            if not masked:
                raise
            valid[index - start] = False
    return (block, valid) if masked else block




def _render_one(folder, index, options):
    return folder.render(index, **options)
