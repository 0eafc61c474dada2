"""What the package's tests share: the built executable, the bundled images, a PNG reader."""

import os
import pathlib
import subprocess

import numpy
import PIL.Image
import pytest

SAMPLES = pathlib.Path(os.environ["YOMITAS_SOURCE_DIR"]) / "data" / "ECHODATA"


@pytest.fixture
def executable():
    return os.environ["YOMITAS_EXECUTABLE"]


@pytest.fixture
def bundled():
    return sorted(SAMPLES.glob("*.IMG"))


def decode_png(path):
    """A PNG file's pixels as RGB, decoded by PIL."""
    with PIL.Image.open(path) as image:
        return numpy.asarray(image.convert("RGB"))


def rendered_png(executable, image, out, *options):
    """The pixels of the PNG `yomitas render` writes for the image file."""
    subprocess.run([executable, "render", "--out", str(out), *options, str(image)], check=True,
                   stdout=subprocess.DEVNULL)
    return decode_png(out / (pathlib.Path(image).stem + ".png"))
