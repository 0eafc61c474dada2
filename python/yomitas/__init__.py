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

__all__ = ["read", "max_counts", "window_table", "colour_scale", "render"]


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
