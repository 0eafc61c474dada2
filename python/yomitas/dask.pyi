# yomitas.dask's names and their types; first made by mypy's stubgen, then typed, and checked
# against the built package by stubtest (tests/python).
import os
from typing import Literal, Union, overload

import dask.array

BLOCK_IMAGES: int

__all__ = ["read_folder", "render_folder"]

_Path = Union[str, bytes, os.PathLike[str]]

@overload
def read_folder(path: _Path, recursive: bool = ..., block_images: int = ...,
                errors: Literal["raise"] = ...) -> dask.array.Array: ...
@overload
def read_folder(path: _Path, recursive: bool = ..., block_images: int = ..., *,
                errors: Literal["mask"]) -> tuple[dask.array.Array, dask.array.Array]: ...
@overload
def render_folder(path: _Path, recursive: bool = ..., level: int = ..., width: int = ...,
                  colour_scale: Union[int, str] = ..., picture: bool = ...,
                  hard_copy: bool = ..., block_images: int = ...,
                  errors: Literal["raise"] = ...) -> dask.array.Array: ...
@overload
def render_folder(path: _Path, recursive: bool = ..., level: int = ..., width: int = ...,
                  colour_scale: Union[int, str] = ..., picture: bool = ...,
                  hard_copy: bool = ..., block_images: int = ..., *,
                  errors: Literal["mask"]) -> tuple[dask.array.Array, dask.array.Array]: ...
