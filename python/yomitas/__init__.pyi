# The package's public names and their types; first made by mypy's stubgen from the package,
# then typed, and checked against the built package by stubtest (tests/python).
import os
import pathlib
from collections.abc import Iterator
from typing import Any, Literal, TypedDict, Union, overload

import numpy
import numpy.typing

from . import _yomitas

_Samples = numpy.typing.NDArray[numpy.uint8]
_Image = Union[str, bytes, os.PathLike[str], numpy.typing.ArrayLike]
_Scale = Union[int, str]

__all__ = ["read", "max_counts", "window_table", "colour_scale", "render", "render_indexed",
           "Folder"]

class _ImageInfo(TypedDict):
    path: pathlib.Path
    dos_name: str
    size_bytes: int
    max_counts: int
    total_counts: int
    mean_counts: float
    nonzero_samples: int
    name: str
    folder: pathlib.Path
    series: int
    instance: int

def read(path: Union[str, bytes, os.PathLike[str]]) -> _Samples: ...
def max_counts(image: numpy.typing.ArrayLike) -> int: ...
def window_table(level: int, width: int) -> _Samples: ...
def colour_scale(scale: _Scale) -> _Samples: ...
def render(path_or_image: _Image, level: int = ..., width: int = ...,
           colour_scale: _Scale = ..., picture: bool = ...,
           hard_copy: bool = ...) -> _Samples: ...
def render_indexed(path_or_image: _Image, level: int = ..., width: int = ...,
                   colour_scale: _Scale = ...,
                   picture: bool = ...) -> tuple[_Samples, _Samples]: ...

class Folder:
    def __init__(self, path: Union[str, bytes, os.PathLike[str]],
                 recursive: bool = ...) -> None: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[_Samples]: ...
    def __reduce__(self) -> tuple[Any, ...]: ...
    @property
    def path(self) -> Union[str, bytes]: ...
    @property
    def recursive(self) -> bool: ...
    @property
    def set_aside(self) -> list[tuple[pathlib.Path, str]]: ...
    def read(self, index: int) -> _Samples: ...
    @overload
    def read_range(self, start: int, stop: int,
                   errors: Literal["raise"] = ...) -> _Samples: ...
    @overload
    def read_range(self, start: int, stop: int, *, errors: Literal["mask"]
                   ) -> tuple[_Samples, numpy.typing.NDArray[numpy.bool_]]: ...
    def render(self, index: int, level: int = ..., width: int = ..., colour_scale: _Scale = ...,
               picture: bool = ..., hard_copy: bool = ...) -> _Samples: ...
    def render_indexed(self, index: int, level: int = ..., width: int = ...,
                       colour_scale: _Scale = ...,
                       picture: bool = ...) -> tuple[_Samples, _Samples]: ...
    def info(self, index: int) -> _ImageInfo: ...
