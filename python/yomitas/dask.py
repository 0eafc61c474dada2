"""A folder's images as one dask array, read in blocks where the dask workers are.

``read_folder(path)`` plans the folder once here, as :class:`yomitas.Folder` does, and gives a
lazy ``uint8`` array of shape (images, 256, 256) in the chooser's order. Each block of about 256
images is one task: the worker plans the folder again (a Folder travels as its path) and reads
the block's images through the viewer's own image file code.
"""

import dask
import dask.array
import numpy

import yomitas

__all__ = ["read_folder"]

BLOCK_IMAGES = 256


def read_folder(path, recursive=False, block_images=BLOCK_IMAGES):
    """The folder's images as a dask array (images, 256, 256) of ``uint8``, in blocks of
    ``block_images`` along the first axis (the last block may be shorter). The folder should not
    change while the array is computed: its images are indexed as planned here."""
    if block_images < 1:
        raise ValueError("a block holds at least one image")
    folder = yomitas.Folder(path, recursive)
    count = len(folder)
    if count == 0:
        return dask.array.zeros((0, 256, 256), dtype=numpy.uint8, chunks=(1, 256, 256))
    blocks = []
    for start in range(0, count, block_images):
        stop = min(start + block_images, count)
        task = dask.delayed(_read_block, pure=True)(folder, start, stop)
        blocks.append(dask.array.from_delayed(task, shape=(stop - start, 256, 256),
                                              dtype=numpy.uint8))
    return dask.array.concatenate(blocks, axis=0)


def _read_block(folder, start, stop):
    block = numpy.empty((stop - start, 256, 256), numpy.uint8)
    for index in range(start, stop):
        block[index - start] = folder.read(index)
    return block
