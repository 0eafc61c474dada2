"""The viewer's count images in NumPy, read and rendered by the program's own code.

Every function here runs the same layers as ``yomitas render`` and ``yomitas export``: an image
file is read through the viewer's image file code on a stand-in PC-98 whose drive A: is the
file's folder, and a render is the render command's own session, so the arrays hold the same
samples and pixels as the command line's outputs. Calls that run the program release the GIL,
so threads render in parallel.
"""

import os

import numpy

from . import _yomitas

__all__ = ["read", "max_counts", "window_table", "colour_scale", "render", "Folder"]


def read(path):
    """Read an image file as the viewer reads it.

    Returns its 256 x 256 samples as a ``uint8`` array, row 0 at the top of the picture. A file
    shorter than 65,536 bytes (or one that cannot be read) raises ``ValueError`` with the reason
    the command line gives; a longer one gives its first 65,536 bytes and a ``UserWarning``.
    ``path`` is a ``str`` or a path-like object.
    """
    return _yomitas.read(os.fspath(path))


def max_counts(image):
    """The largest sample of a 256 x 256 image, as the viewer shows it after MAX COUNTS=."""
    return _yomitas.max_counts(_samples(image))


def window_table(level, width):
    """The display window (level, width) as the viewer's 256-entry table.

    Entry i is the colour index 0..15 a sample of value i is drawn in.
    """
    return _yomitas.window_table(int(level), int(width))


def colour_scale(scale):
    """A colour scale's 16 colours as a (16, 3) ``uint8`` array of red, green and blue.

    ``scale`` is its number 1..5 or its name: grey, rainbow, hot, green or blue (any case). The
    levels are those the rendered PNGs hold. An unknown scale raises ``ValueError``.
    """
    return _yomitas.colour_scale(_scale_number(scale))


def render(path_or_image, level=128, width=256, colour_scale="grey", picture=False):
    """Render an image as ``yomitas render`` does, as an RGB ``uint8`` array.

    ``path_or_image`` is an image file's path or a 256 x 256 array of samples. The result is the
    whole 640 x 400 screen, shape (400, 640, 3), or with ``picture=True`` only the 256 x 256
    picture, shape (256, 256, 3): the pixels of the PNG the command writes for the same window
    (``level``, ``width``) and ``colour_scale`` (number 1..5 or name). An unknown scale, or a
    file the viewer cannot read, raises ``ValueError``.
    """
    scale = _scale_number(colour_scale)
    if isinstance(path_or_image, (str, bytes, os.PathLike)):
        return _yomitas.render_file(os.fspath(path_or_image), int(level), int(width), scale,
                                    bool(picture))
    return _yomitas.render_samples(_samples(path_or_image), int(level), int(width), scale,
                                   bool(picture))


class Folder:
    """A folder's images as ``yomitas render`` and ``yomitas export`` plan them.

    The files whose names end in .IMG (with ``recursive=True``, those of its subfolders too),
    indexed from 0 in the order the viewer's file chooser lists them: each folder in the order
    the walk reaches it, and in a folder by the chooser's sort of the DOS names. Files the plan
    sets aside (short, unreadable) are not indexed; ``set_aside`` names them with the reason.
    A folder that cannot be read raises ``ValueError``. A Folder pickles as its path and
    ``recursive``, and is planned again where it is unpickled.
    """

    def __init__(self, path, recursive=False):
        self._path = os.fspath(path)
        self._recursive = bool(recursive)
        self._images = _yomitas.FolderImages(self._path, self._recursive)

    def __len__(self):
        return len(self._images)

    def __repr__(self):
        return f"yomitas.Folder({self._path!r}, recursive={self._recursive}): {len(self)} images"

    def __reduce__(self):
        return (Folder, (self._path, self._recursive))

    @property
    def path(self):
        return self._path

    @property
    def recursive(self):
        return self._recursive

    @property
    def set_aside(self):
        """The files of the folder that are not images, as (path, reason) pairs."""
        return self._images.set_aside()

    def read(self, index):
        """Image ``index``'s samples, as :func:`read` gives them."""
        return self._images.read(index)

    def render(self, index, level=128, width=256, colour_scale="grey", picture=False):
        """Image ``index`` rendered, as :func:`render` renders its file."""
        return self._images.render(index, int(level), int(width), _scale_number(colour_scale),
                                   bool(picture))

    def info(self, index):
        """What the plan knows of image ``index``: a dict of its ``path``, its ``name`` (the
        path below the folder, without the extension, that the commands name its outputs by),
        its ``folder`` and its ``dos_name`` (bytes, as the DOS layer shows it)."""
        return self._images.info(index)


def _scale_number(scale):
    if isinstance(scale, bool):
        raise ValueError(f"colour scale {scale!r}: expected 1 to 5 or grey, rainbow, hot, green "
                         "or blue")
    return _yomitas.scale_number(str(scale))


def _samples(image):
    samples = numpy.asarray(image)
    if samples.shape != (256, 256):
        raise ValueError(f"an image is 256 x 256 samples, not {samples.shape}")
    if samples.dtype != numpy.uint8:
        if samples.size and (samples.min() < 0 or samples.max() > 255):
            raise ValueError("an image's samples are 0 to 255")
        samples = samples.astype(numpy.uint8)
    return numpy.ascontiguousarray(samples)
