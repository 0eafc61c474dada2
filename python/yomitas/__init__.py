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

__all__ = ["read", "max_counts", "window_table", "colour_scale", "render", "render_indexed",
           "Folder"]


def read(path):
    """Read an image file as the viewer reads it.

    Returns its 256 x 256 samples as a ``uint8`` array, row 0 at the top of the picture. A file
    shorter than 65,536 bytes (or one that cannot be read) raises ``ValueError`` with the reason
    the command line gives; a longer one gives its first 65,536 bytes and a ``UserWarning``.
    ``path`` is a ``str`` or a path-like object.
    """
    return _yomitas.read(os.fspath(path))


def max_counts(image):
    """The largest sample of ``image`` (256 x 256 samples), as the viewer shows it after
    "MAX COUNTS="."""
    return _yomitas.max_counts(_samples(image))


def window_table(level, width):
    """The display window of centre ``level`` and breadth ``width`` as the viewer's table.

    A ``uint8`` array of 256 entries: entry i is the colour index 0..15 a sample of value i is
    drawn in, as the viewer builds it for the window.
    """
    return _yomitas.window_table(int(level), int(width))


def colour_scale(scale):
    """A colour scale's 16 colours as a (16, 3) ``uint8`` array of red, green and blue.

    ``scale`` is its number 1..5 or its name: grey, rainbow, hot, green or blue (any case). The
    levels are those the rendered PNGs hold. An unknown scale raises ``ValueError``.
    """
    return _yomitas.colour_scale(_scale_number(scale))


def render(path_or_image, level=128, width=256, colour_scale="grey", picture=False,
           hard_copy=False):
    """Render an image as ``yomitas render`` does, as a ``uint8`` array of its PNG's pixels.

    ``path_or_image`` is an image file's path (``str`` or ``pathlib.Path``) or a 256 x 256 array
    of samples, shown to the program as the file IMAGE.IMG of a drive of its own. The window is
    ``level`` and ``width``, the colours ``colour_scale`` (1..5 or grey, rainbow, hot, green,
    blue). The result is the whole 640 x 400 screen as RGB, shape (400, 640, 3); with
    ``picture=True`` only the 256 x 256 picture, shape (256, 256, 3); with ``hard_copy=True``
    the page the COPY key prints, as its PNG holds it: grey levels, shape (402, 640). These are
    the pixels of the PNGs ``yomitas render`` writes with ``--picture`` or ``--hard-copy``. An
    unknown scale, ``picture`` with ``hard_copy``, or a file the viewer cannot read raises
    ``ValueError``.
    """
    return _render(path_or_image, level, width, colour_scale, picture, hard_copy, False)


def render_indexed(path_or_image, level=128, width=256, colour_scale="grey", picture=False):
    """Render as :func:`render` does, as the PNG's palette indices and its palette.

    ``path_or_image``, ``level``, ``width``, ``colour_scale`` and ``picture`` are as for
    :func:`render` (the printed page is :func:`render`'s alone). Returns ``(indices, palette)``:
    ``indices`` a ``uint8`` array of shape (400, 640), or (256, 256) with ``picture=True``, and
    ``palette`` a (colours, 3) ``uint8`` array of red, green and blue in the order the colours first
    appear, as the PNG of ``yomitas render`` holds them: ``palette[indices]`` is what :func:`render`
    gives.
    """
    return _render(path_or_image, level, width, colour_scale, picture, False, True)


class Folder:
    """A folder's images as ``yomitas render`` and ``yomitas export`` plan them.

    The files of the folder ``path`` (``str`` or path-like) whose names end in .IMG in any case
    (with ``recursive`` true, those of its subfolders too), indexed from 0 in the order the viewer's
    file chooser lists them, the order ``yomitas export`` numbers their DICOM instances in: each
    folder in the order the walk reaches it, and in a folder by the chooser's sort of the DOS names
    (``b.img`` shows as ``B.IMG``, and ``A.IMG`` lists before ``A-B.IMG``). Files the plan sets
    aside (short, unreadable) are not indexed; ``set_aside`` names them with the reason. A folder
    that cannot be read raises ``ValueError``. The folder is listed once, here: a Folder pickles as
    its plan (each image's host and DOS names, its folder's DOS names) and is not listed again where
    it is unpickled.
    """

    def __init__(self, path, recursive=False):
        """Plan the folder at ``path`` (``str`` or path-like), with ``recursive`` its
        subfolders too."""
        self._path = os.fspath(path)
        self._recursive = bool(recursive)
        self._images = _yomitas.FolderImages(self._path, self._recursive)

    @classmethod
    def _planned(cls, path, recursive, images):
        folder = cls.__new__(cls)
        folder._path = path
        folder._recursive = recursive
        folder._images = images
        return folder

    def __len__(self):
        return len(self._images)

    def __iter__(self):
        """The images' samples in index order, as :meth:`read` gives them."""
        for start in range(0, len(self), 256):
            yield from self.read_range(start, min(start + 256, len(self)))

    def __repr__(self):
        return f"yomitas.Folder({self._path!r}, recursive={self._recursive}): {len(self)} images"

    def __reduce__(self):
        return (Folder._planned, (self._path, self._recursive, self._images))

    @property
    def path(self):
        """The folder as it was given."""
        return self._path

    @property
    def recursive(self):
        """Whether its subfolders' images are in it too."""
        return self._recursive

    @property
    def set_aside(self):
        """The files of the folder that are not images, as (path, reason) pairs."""
        return self._images.set_aside()

    def read(self, index):
        """Image ``index``'s samples, as :func:`read` gives them; a file that can no longer be
        read raises ``ValueError`` with its name."""
        return self._images.read(index)

    def read_range(self, start, stop, errors="raise"):
        """Images ``start`` to ``stop`` (not included) read as one array (images, 256, 256).

        They are read as ``yomitas export`` reads a batch, one stand-in machine for the images of
        each folder, so a range costs less than its images read one by one. With ``errors``
        "raise" (the default) the first image that cannot be read raises ``ValueError`` naming
        it; with "mask" its samples are zeros and the call returns ``(images, valid)``,
        ``valid`` a boolean array false for such images.
        """
        if errors not in ("raise", "mask"):
            raise ValueError(f"errors={errors!r}: expected 'raise' or 'mask'")
        return self._images.read_range(int(start), int(stop), errors == "mask")

    def render(self, index, level=128, width=256, colour_scale="grey", picture=False,
               hard_copy=False):
        """Image ``index`` rendered as :func:`render` renders its file: the window ``level``
        and ``width``, the ``colour_scale``, and ``picture`` or ``hard_copy`` for the picture
        alone or the printed page."""
        _check_one_picture(picture, hard_copy)
        return self._images.render(index, int(level), int(width), _scale_number(colour_scale),
                                   bool(picture), bool(hard_copy), False)

    def render_indexed(self, index, level=128, width=256, colour_scale="grey", picture=False):
        """Image ``index`` as :func:`render_indexed` renders its file: the window ``level``
        and ``width``, the ``colour_scale``, and ``picture`` for the picture alone."""
        return self._images.render(index, int(level), int(width), _scale_number(colour_scale),
                                   bool(picture), False, True)

    def info(self, index):
        """What ``yomitas export --summary`` says of image ``index``, and where it is, as a dict.

        The summary's columns: ``path`` (the host file, a ``pathlib.Path``), ``dos_name`` (as
        the DOS layer shows it, as text), ``size_bytes``, ``max_counts`` (as "MAX COUNTS="
        shows it), ``total_counts``, ``mean_counts`` (the total over 65,536) and
        ``nonzero_samples``; and ``name`` (the path below the folder without the extension,
        which the commands name its outputs by), ``folder`` (its host folder), ``series`` and
        ``instance`` (its folder's number from 1 in the walk, and its own from 1 in the folder's
        chooser order, as a DICOM export numbers them). The image is read for it: one that can
        no longer be read raises ``ValueError``.
        """
        return self._images.info(index)


def _render(path_or_image, level, width, colour_scale, picture, hard_copy, indexed):
    _check_one_picture(picture, hard_copy)
    scale = _scale_number(colour_scale)
    arguments = (int(level), int(width), scale, bool(picture), bool(hard_copy), indexed)
    if isinstance(path_or_image, (str, bytes, os.PathLike)):
        return _yomitas.render_file(os.fspath(path_or_image), *arguments)
    return _yomitas.render_samples(_samples(path_or_image), *arguments)


def _check_one_picture(picture, hard_copy):
    if picture and hard_copy:
        raise ValueError("picture and hard_copy: the page is printed from the whole screen; "
                         "ask for one of them")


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
