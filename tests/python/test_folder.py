"""yomitas.Folder: the batch's own plan of a folder, in the file chooser's order."""

import pickle

import numpy
import pytest

import yomitas


@pytest.fixture
def folder(tmp_path):
    """Images whose host order differs from the chooser's, a subfolder, and a short file."""
    generator = numpy.random.default_rng(5)
    names = ["b.img", "A-B.IMG", "A.IMG", "AB.IMG", "A_1.IMG", "ZZ.IMG", "sub/C.IMG", "sub/a.IMG"]
    for name in names:
        path = tmp_path / name
        path.parent.mkdir(exist_ok=True)
        path.write_bytes(generator.integers(0, 256, 65536, numpy.uint8).tobytes())
    (tmp_path / "SHORT.IMG").write_bytes(b"\0" * 10)
    (tmp_path / "NOTES.TXT").write_bytes(b"not an image")
    return tmp_path


@pytest.mark.parametrize("recursive, expected", [
    (False, ["A", "A-B", "AB", "A_1", "b", "ZZ"]),
    (True, ["A", "A-B", "AB", "A_1", "b", "ZZ", "sub/a", "sub/C"]),
])
def test_a_folder_is_indexed_in_the_choosers_order(folder, recursive, expected):
    images = yomitas.Folder(folder, recursive=recursive)
    assert len(images) == len(expected)
    assert [images.info(i)["name"] for i in range(len(images))] == expected
    for i in range(len(images)):
        info = images.info(i)
        assert images.read(i).tobytes() == info["path"].read_bytes()
        assert info["dos_name"].upper().startswith(info["name"].split("/")[-1].upper().encode())
    assert [(p.name, reason.startswith("is short")) for p, reason in images.set_aside] == [
        ("SHORT.IMG", True)]


def test_the_chooser_sorts_the_blank_padded_names(folder):
    # "A" lists before "A-B" (a blank before '-'), though "A-B.IMG" < "A.IMG" as strings.
    images = yomitas.Folder(folder)
    names = [images.info(i)["dos_name"] for i in range(len(images))]
    assert names[:4] == [b"A.IMG", b"A-B.IMG", b"AB.IMG", b"A_1.IMG"]


def test_a_folders_renders_are_its_files_renders(folder):
    images = yomitas.Folder(folder, recursive=True)
    for i in (0, -1):
        path = images.info(i)["path"]
        for picture in (False, True):
            numpy.testing.assert_array_equal(
                images.render(i, level=90, width=120, colour_scale="hot", picture=picture),
                yomitas.render(path, level=90, width=120, colour_scale="hot", picture=picture))


def test_a_folder_pickles_as_its_path_and_is_planned_again(folder):
    images = yomitas.Folder(folder, recursive=True)
    copy = pickle.loads(pickle.dumps(images))
    assert (copy.path, copy.recursive, len(copy)) == (images.path, True, len(images))
    numpy.testing.assert_array_equal(copy.read(3), images.read(3))


@pytest.mark.parametrize("call, error", [
    (lambda f: f.read(6), IndexError),
    (lambda f: f.info(-7), IndexError),
    (lambda f: f.render(0, colour_scale="mauve"), ValueError),
])
def test_a_folders_wrong_arguments_raise(folder, call, error):
    with pytest.raises(error):
        call(yomitas.Folder(folder))


def test_a_missing_folder_raises_value_error(tmp_path):
    with pytest.raises(ValueError, match="MISSING"):
        yomitas.Folder(tmp_path / "MISSING")


def test_a_file_removed_after_planning_raises_the_dos_layers_reason(folder):
    images = yomitas.Folder(folder)
    images.info(0)["path"].unlink()
    with pytest.raises(ValueError, match="no such file"):
        images.read(0)
