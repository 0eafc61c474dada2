"""yomitas.Folder: the batch's own plan of a folder, in the file chooser's order."""

import csv
import pickle
import subprocess

import numpy
import pytest

import yomitas


@pytest.fixture
def folder(tmp_path):
    """Images whose host order differs from the chooser's, a subfolder, and a short file."""
    generator = numpy.random.default_rng(5)
    names = ["b.img", "A-B.IMG", "A.IMG", "AB.IMG", "A_1.IMG", "ZZ.IMG", "Longer Name.IMG",
             "longer name 2.img", "sub/C.IMG", "sub/a.IMG"]
    for name in names:
        path = tmp_path / name
        path.parent.mkdir(exist_ok=True)
        path.write_bytes(generator.integers(0, 256, 65536, numpy.uint8).tobytes())
    (tmp_path / "SHORT.IMG").write_bytes(b"\0" * 10)
    (tmp_path / "NOTES.TXT").write_bytes(b"not an image")
    return tmp_path


@pytest.mark.parametrize("recursive, expected", [
    (False, ["A", "A-B", "AB", "A_1", "b", "Longer Name", "longer name 2", "ZZ"]),
    (True, ["A", "A-B", "AB", "A_1", "b", "Longer Name", "longer name 2", "ZZ", "sub/a",
            "sub/C"]),
])
def test_a_folder_is_indexed_in_the_choosers_order(folder, recursive, expected):
    images = yomitas.Folder(folder, recursive=recursive)
    assert len(images) == len(expected)
    assert [images.info(i)["name"] for i in range(len(images))] == expected
    for i in range(len(images)):
        info = images.info(i)
        assert images.read(i).tobytes() == info["path"].read_bytes()
    assert [(p.name, reason.startswith("is short")) for p, reason in images.set_aside] == [
        ("SHORT.IMG", True)]


def test_the_chooser_sorts_the_blank_padded_names(folder):
    # "A" lists before "A-B" (a blank before '-'), though "A-B.IMG" < "A.IMG" as strings.
    images = yomitas.Folder(folder)
    names = [images.info(i)["dos_name"] for i in range(len(images))]
    assert names == ["A.IMG", "A-B.IMG", "AB.IMG", "A_1.IMG", "B.IMG", "LONGER~1.IMG",
                     "LONGER~2.IMG", "ZZ.IMG"]
    assert [image.tobytes() for image in images] == [
        images.info(i)["path"].read_bytes() for i in range(len(images))]


def test_info_is_the_summarys_row_and_the_dicom_numbering_of_export(executable, folder,
                                                                     tmp_path_factory):
    out = tmp_path_factory.mktemp("export")
    exported = subprocess.run([executable, "export", "--format", "dicom", "--dicomdir",
                               "--patient-id", "P", "--recursive", "--summary", str(out / "s.csv"),
                               "--out", str(out / "dicom"), str(folder)], check=False,
                              capture_output=True)
    assert exported.returncode == 4  # SHORT.IMG is set aside
    with open(out / "s.csv", newline="", encoding="utf-8") as table:
        rows = {row["path"]: row for row in csv.DictReader(table)}
    images = yomitas.Folder(folder, recursive=True)
    assert len(images) == len(rows)
    for i in range(len(images)):
        info = images.info(i)
        row = rows[str(info["path"])]
        assert row["file_id"] == f"S{info['series']:04d}\\I{info['instance']:04d}"
        for column in ("dos_name", "size_bytes", "max_counts", "total_counts",
                       "nonzero_samples"):
            assert str(info[column]) == row[column], column
        assert f"{info['mean_counts']:.4f}" == row["mean_counts"]


def test_a_folders_renders_are_its_files_renders(folder):
    images = yomitas.Folder(folder, recursive=True)
    for i in (0, -1):
        path = images.info(i)["path"]
        for picture in (False, True):
            numpy.testing.assert_array_equal(
                images.render(i, level=90, width=120, colour_scale="hot", picture=picture),
                yomitas.render(path, level=90, width=120, colour_scale="hot", picture=picture))


def test_a_folder_pickles_as_its_plan_and_is_not_listed_again(folder):
    images = yomitas.Folder(folder, recursive=True)
    before = [images.info(i) for i in range(len(images))]
    # A name that a new listing would alias first, shifting the others' aliases.
    (folder / "Longer Name 0.IMG").write_bytes(bytes(65536))
    copy = pickle.loads(pickle.dumps(images))
    assert (copy.path, copy.recursive, len(copy)) == (images.path, True, len(images))
    assert [copy.info(i) for i in range(len(copy))] == before
    for i in range(len(copy)):
        assert copy.read(i).tobytes() == before[i]["path"].read_bytes()
    numpy.testing.assert_array_equal(copy.render(5), images.render(5))
    assert copy.set_aside == images.set_aside
    assert len(yomitas.Folder(folder, recursive=True)) == len(images) + 1


def test_a_range_is_its_images_read_one_by_one_and_masks_what_cannot_be_read(folder):
    images = yomitas.Folder(folder, recursive=True)
    one_by_one = numpy.stack([images.read(i) for i in range(len(images))])
    numpy.testing.assert_array_equal(images.read_range(0, len(images)), one_by_one)
    numpy.testing.assert_array_equal(images.read_range(7, 9), one_by_one[7:9])  # two folders
    assert images.read_range(3, 3).shape == (0, 256, 256)
    images.info(8)["path"].unlink()
    with pytest.raises(ValueError, match="sub/a.IMG: cannot be read"):
        images.read_range(6, 10)
    samples, valid = images.read_range(6, 10, errors="mask")
    assert valid.tolist() == [True, True, False, True]
    assert not samples[2].any()
    numpy.testing.assert_array_equal(samples[[0, 1, 3]], one_by_one[[6, 7, 9]])


@pytest.mark.parametrize("call, error", [
    (lambda f: f.read_range(0, 9), IndexError),
    (lambda f: f.read_range(0, 1, errors="ignore"), ValueError),
    (lambda f: f.read(8), IndexError),
    (lambda f: f.info(-9), IndexError),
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


def test_what_a_worker_receives_pickles(folder):
    # distributed sends functions and their arguments with pickle, or cloudpickle for what pickle
    # cannot name; the package's own names go by reference, a Folder as its plan.
    import yomitas.dask
    cloudpickle = pytest.importorskip("cloudpickle")
    images = yomitas.Folder(folder)
    sent = [getattr(yomitas, name) for name in yomitas.__all__ if name != "Folder"]
    sent += [yomitas.Folder, yomitas.dask.read_folder, yomitas.dask.render_folder,
             yomitas.dask._block]
    for dumps in (pickle.dumps, cloudpickle.dumps):
        for thing in sent:
            assert pickle.loads(dumps(thing)) == thing
        copy = pickle.loads(dumps(images))
        numpy.testing.assert_array_equal(copy.read_range(0, len(copy)),
                                         images.read_range(0, len(images)))
        numpy.testing.assert_array_equal(pickle.loads(dumps(images.render))(2, picture=True),
                                         images.render(2, picture=True))
