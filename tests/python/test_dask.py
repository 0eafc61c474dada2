"""yomitas.dask.read_folder on a local cluster of worker processes."""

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


@pytest.mark.parametrize("block_images, chunks", [(1000, (600,)), (200, (200, 200, 200))])
def test_the_blocks_are_as_asked(images, block_images, chunks):
    array = yomitas.dask.read_folder(images, block_images=block_images)
    assert array.chunks[0] == chunks
    numpy.testing.assert_array_equal(array[199:201].compute(),
                                     numpy.stack([yomitas.read(images / "I0199.IMG"),
                                                  yomitas.read(images / "I0200.IMG")]))


def test_an_empty_folder_is_an_empty_array(tmp_path):
    assert yomitas.dask.read_folder(tmp_path).shape == (0, 256, 256)
