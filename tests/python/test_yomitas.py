"""import yomitas: the arrays against the files' bytes and against the command line's outputs."""

import inspect
import subprocess
import warnings

import numpy
import PIL.Image
import pytest

import yomitas
import yomitas.dask
from conftest import decode_png, rendered_png


def test_read_gives_the_bytes_of_every_bundled_and_generated_image(bundled, tmp_path):
    generator = numpy.random.default_rng(98)
    files = list(bundled)
    for n in range(300):
        path = tmp_path / f"G{n:04d}.IMG"
        path.write_bytes(generator.integers(0, 256, 65536, numpy.uint8).tobytes())
        files.append(path)
    for path in files:
        samples = yomitas.read(path)
        assert samples.shape == (256, 256) and samples.dtype == numpy.uint8
        assert samples.tobytes() == path.read_bytes(), path


def test_a_longer_file_gives_its_first_image_and_a_warning(tmp_path):
    path = tmp_path / "LONG.IMG"
    data = bytes(range(256)) * 257
    path.write_bytes(data)
    with pytest.warns(UserWarning, match="65792 bytes long: only its first 65536"):
        samples = yomitas.read(str(path))
    assert samples.tobytes() == data[:65536]


@pytest.mark.parametrize("name, content", [
    ("SHORT.IMG", b"\x01" * 65535),
    ("EMPTY.IMG", b""),
    ("MISSING.IMG", None),
], ids=["short", "empty", "missing"])
def test_a_file_that_is_not_an_image_raises_the_reason_render_prints(executable, tmp_path, name,
                                                                     content):
    path = tmp_path / name
    if content is not None:
        path.write_bytes(content)
    printed = subprocess.run([executable, "render", "--out", str(tmp_path / "out"), str(path)],
                             capture_output=True, text=True, check=False)
    assert printed.returncode != 0
    reason = printed.stderr.splitlines()[0].removeprefix("yomitas render: ")
    for call in (yomitas.read, yomitas.render):
        with pytest.raises(ValueError) as raised:
            call(path)
        assert str(raised.value) == reason


def test_a_folder_is_not_an_image(tmp_path):
    for call in (yomitas.read, yomitas.render):
        with pytest.raises(ValueError, match="is a directory"):
            call(tmp_path)


@pytest.mark.parametrize("fill", [0, 1, 128, 254, 255])
def test_max_counts_is_the_largest_sample(fill):
    image = numpy.zeros((256, 256), numpy.uint8)
    image[255, 255] = fill
    assert yomitas.max_counts(image) == fill
    image[0, 0] = 255
    assert yomitas.max_counts(image) == 255


@pytest.mark.parametrize("level, width, expected", [
    (128, 256, numpy.arange(256) // 16),
    (128, 0, numpy.zeros(256)),
    (64, 128, numpy.clip(numpy.arange(256) // 8, 0, 15)),
])
def test_window_table_spreads_the_window_over_16_colours(level, width, expected):
    table = yomitas.window_table(level, width)
    assert table.shape == (256,) and table.dtype == numpy.uint8
    numpy.testing.assert_array_equal(table, expected)


@pytest.mark.parametrize("scale", [1, "rainbow", "HOT", "4", "blue"])
def test_the_picture_is_the_window_table_through_the_colour_scale(bundled, scale):
    samples = yomitas.read(bundled[1])
    picture = yomitas.render(samples, level=100, width=150, colour_scale=scale, picture=True)
    expected = yomitas.colour_scale(scale)[yomitas.window_table(100, 150)[samples]]
    numpy.testing.assert_array_equal(picture, expected)


@pytest.mark.parametrize("options, call", [
    ([], {}),
    (["--picture"], {"picture": True}),
    (["--level", "60", "--width", "90", "--colour-scale", "hot"],
     {"level": 60, "width": 90, "colour_scale": "hot"}),
    (["--picture", "--level", "200", "--width", "-40", "--colour-scale", "5"],
     {"picture": True, "level": 200, "width": -40, "colour_scale": 5}),
])
def test_render_gives_the_pixels_of_the_commands_png(executable, bundled, tmp_path, options, call):
    for number, image in enumerate(bundled):
        expected = rendered_png(executable, image, tmp_path / str(number), *options)
        from_file = yomitas.render(image, **call)
        assert from_file.dtype == numpy.uint8
        numpy.testing.assert_array_equal(from_file, expected)
        if call.get("picture"):
            # The screen's title names the file; samples alone are drawn as IMAGE.IMG.
            samples = yomitas.read(image)
            numpy.testing.assert_array_equal(yomitas.render(samples, **call), expected)


@pytest.mark.parametrize("options, call", [
    ([], {}),
    (["--picture", "--level", "60", "--width", "90", "--colour-scale", "rainbow"],
     {"picture": True, "level": 60, "width": 90, "colour_scale": "rainbow"}),
])
def test_render_indexed_gives_the_commands_png_indices_and_palette(executable, bundled, tmp_path,
                                                                   options, call):
    for number, image in enumerate(bundled):
        out = tmp_path / str(number)
        rendered_png(executable, image, out, *options)
        with PIL.Image.open(out / (image.stem + ".png")) as png:
            assert png.mode == "P"
            expected_indices = numpy.asarray(png)
            expected_palette = numpy.asarray(png.getpalette(), numpy.uint8).reshape(-1, 3)
        indices, palette = yomitas.render_indexed(image, **call)
        numpy.testing.assert_array_equal(indices, expected_indices)
        numpy.testing.assert_array_equal(palette, expected_palette[:len(palette)])
        numpy.testing.assert_array_equal(palette[indices], yomitas.render(image, **call))


@pytest.mark.parametrize("options, call", [
    ([], {}),
    (["--level", "40", "--width", "200", "--colour-scale", "hot"],
     {"level": 40, "width": 200, "colour_scale": "hot"}),
])
def test_the_hard_copy_is_the_printed_pages_png(executable, bundled, tmp_path, options, call):
    for number, image in enumerate(bundled[:3]):
        out = tmp_path / str(number)
        rendered_png(executable, image, out, "--hard-copy", *options)
        with PIL.Image.open(out / (image.stem + ".page.png")) as png:
            expected = numpy.asarray(png)
        page = yomitas.render(image, hard_copy=True, **call)
        assert page.dtype == numpy.uint8 and page.ndim == 2
        numpy.testing.assert_array_equal(page, expected)
    with pytest.raises(ValueError, match="picture and hard_copy"):
        yomitas.render(bundled[0], picture=True, hard_copy=True)


@pytest.mark.parametrize("call", [
    lambda: yomitas.render(numpy.zeros((256, 256), numpy.uint8), colour_scale="purple"),
    lambda: yomitas.render(numpy.zeros((256, 256), numpy.uint8), colour_scale=6),
    lambda: yomitas.colour_scale(0),
    lambda: yomitas.colour_scale(True),
    lambda: yomitas.render(numpy.zeros((128, 256), numpy.uint8)),
    lambda: yomitas.max_counts(numpy.zeros(65536, numpy.uint8)),
    lambda: yomitas.max_counts(numpy.full((256, 256), 256)),
])
def test_wrong_arguments_raise_value_error(call):
    with pytest.raises(ValueError):
        call()


def test_colour_scale_holds_the_pngs_levels(executable, bundled, tmp_path):
    grey = yomitas.colour_scale("grey")
    numpy.testing.assert_array_equal(grey, numpy.repeat(numpy.arange(16) * 17, 3).reshape(16, 3))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        picture = rendered_png(executable, bundled[0], tmp_path, "--picture", "--colour-scale",
                               "rainbow")
    assert {tuple(p) for p in picture.reshape(-1, 3)} <= {tuple(c) for c in
                                                         yomitas.colour_scale(2)}


def test_every_public_call_says_what_each_argument_is():
    calls = [getattr(yomitas, name) for name in yomitas.__all__]
    calls += [getattr(yomitas.dask, name) for name in yomitas.dask.__all__]
    calls += [member for name, member in vars(yomitas.Folder).items()
              if callable(member) and not name.startswith("_")]
    for call in calls:
        assert call.__doc__, call
        for name in inspect.signature(call).parameters:
            if name not in ("self", "index"):
                assert f"``{name}``" in call.__doc__, (call, name)
