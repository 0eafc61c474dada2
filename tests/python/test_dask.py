"""yomitas.dask: a folder read and rendered in blocks, on a local cluster of worker processes."""

import dask
import numpy
import pytest

import yomitas
import yomitas.dask

distributed = pytest.importorskip("distributed")


@pytest.fixture
def images(tmp_path):
    folder = tmp_path / "images"
    folder.mkdir()
    generator = numpy.random.default_rng(11)
    for n in range(600):
        (folder / f"I{n:04d}.IMG").write_bytes(
            generator.integers(0, 256, 65536, numpy.uint8).tobytes())
    return folder


def test_a_folder_reads_in_blocks_on_a_local_cluster(images, tmp_path):
    array = yomitas.dask.read_folder(images)
    assert array.shape == (600, 256, 256) and array.dtype == numpy.uint8
    assert array.chunks[0] == (256, 256, 88)
    folder = yomitas.Folder(images)
    expected = numpy.stack([folder.read(i) for i in range(len(folder))])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  local_directory=str(tmp_path / "dask"),
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        numpy.testing.assert_array_equal(client.compute(array).result(), expected)
        assert client.compute(array.max(axis=(1, 2))).result().tolist() == [
            yomitas.max_counts(image) for image in expected]
        pictures = yomitas.dask.render_folder(images, picture=True, colour_scale="rainbow",
                                              block_images=100)
        numpy.testing.assert_array_equal(
            client.compute(pictures[::60]).result(),
            numpy.stack([folder.render(i, picture=True, colour_scale="rainbow")
                         for i in range(0, 600, 60)]))


@pytest.mark.parametrize("block_images, chunks", [(1000, (600,)), (200, (200, 200, 200))])
def test_the_blocks_are_as_asked(images, block_images, chunks):
    array = yomitas.dask.read_folder(images, block_images=block_images)
    assert array.chunks[0] == chunks
    numpy.testing.assert_array_equal(array[199:201].compute(),
                                     numpy.stack([yomitas.read(images / "I0199.IMG"),
                                                  yomitas.read(images / "I0200.IMG")]))


def test_an_empty_folder_is_an_empty_array(tmp_path):
    assert yomitas.dask.read_folder(tmp_path).shape == (0, 256, 256)


@pytest.mark.parametrize("call, shape", [
    (lambda path: yomitas.dask.render_folder(path, block_images=4, picture=True,
                                             colour_scale="hot"), (256, 256, 3)),
    (lambda path: yomitas.dask.render_folder(path, block_images=4, level=70, width=30),
     (400, 640, 3)),
    (lambda path: yomitas.dask.render_folder(path, block_images=4, hard_copy=True), (402, 640)),
])
def test_a_folders_renders_are_the_folders_own(tmp_path, call, shape):
    generator = numpy.random.default_rng(12)
    for n in range(6):
        (tmp_path / f"R{n}.IMG").write_bytes(
            generator.integers(0, 256, 65536, numpy.uint8).tobytes())
    array = call(tmp_path)
    assert array.shape == (6, *shape) and array.chunks[0] == (4, 2)
    rendered = array.compute()
    folder = yomitas.Folder(tmp_path)
    options = {"picture": True, "colour_scale": "hot"} if shape == (256, 256, 3) else (
        {"level": 70, "width": 30} if len(shape) == 3 else {"hard_copy": True})
    for i in (0, 5):
        numpy.testing.assert_array_equal(rendered[i], folder.render(i, **options))


@pytest.fixture
def broken(tmp_path):
    """Five images, the second and fourth gone after the folder is planned."""
    folder = tmp_path / "broken"
    folder.mkdir()
    for n in range(5):
        (folder / f"B{n}.IMG").write_bytes(bytes([40 * (n + 1)]) * 65536)
    return folder


@pytest.mark.parametrize("make", [
    lambda path, **errors: yomitas.dask.read_folder(path, block_images=2, **errors),
    lambda path, **errors: yomitas.dask.render_folder(path, block_images=2, picture=True,
                                                      **errors),
], ids=["read", "render"])
def test_an_unreadable_image_raises_with_its_name_or_is_masked(broken, make):
    raising = make(broken)
    masked, valid = make(broken, errors="mask")
    (broken / "B1.IMG").unlink()
    (broken / "B3.IMG").unlink()
    with pytest.raises(ValueError, match=r"B[13]\.IMG: "):
        raising.compute()
    images, valid = dask.compute(masked, valid)
    assert valid.dtype == bool and valid.tolist() == [True, False, True, False, True]
    assert not images[1].any() and not images[3].any()
    assert all(images[i].any() for i in (0, 2, 4))


def test_errors_is_raise_or_mask(tmp_path):
    with pytest.raises(ValueError, match="errors"):
        yomitas.dask.read_folder(tmp_path, errors="ignore")
    with pytest.raises(ValueError):
        yomitas.dask.render_folder(tmp_path, colour_scale="mauve")
