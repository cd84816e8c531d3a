"""Checks of the values handed to C, made before any call: ctypes takes whatever fits its
conversions without a word, and each of them would send the drive something else than meant.

- An integer that does not fit its C type is cut down to its low bits: node 257 would address
  node 1, a velocity of -1 would be 4294967295.
- A flag is a byte, nonzero for yes: "no" or 2 would mean yes.
- bytes() of an int gives that many zero bytes and of any other iterable of ints its own order
  (a set's, a dict's keys): data given as 2 would write two zero bytes, a controlword of 0.
- A text goes to C as a string ending at its first zero byte: "a\\0b" would be "a".
- A function pointer made from an int is that address: the simulator would jump to it.
- A list of values is read in its order, position by position beside the list of nodes: an
  unordered collection would give each node another's value.
"""
from __future__ import annotations

import ctypes
import os
from collections.abc import Sequence
from typing import Any, Literal, Union

# What the arguments of the public functions may be, for their annotations.
Flag = Union[bool, Literal[0, 1]]
ByteData = Union[bytes, bytearray, memoryview]

RANGES: dict[Any, tuple[int, int]] = {}
for _type in (ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32):
    RANGES[_type] = (0, (1 << (8 * ctypes.sizeof(_type))) - 1)
for _type in (ctypes.c_int8, ctypes.c_int16, ctypes.c_int32):
    _bits = 8 * ctypes.sizeof(_type)
    RANGES[_type] = (-(1 << (_bits - 1)), (1 << (_bits - 1)) - 1)


def integer(c_type: Any, value: object, what: str) -> int:
    """value as an int that fits c_type, or ValueError (TypeError for a value that is no
    integer)."""
    if isinstance(value, bool):
        value = int(value)
    if not isinstance(value, int):
        raise TypeError(f"{what}: an integer is needed, not {type(value).__name__}")
    low, high = RANGES[c_type]
    if not low <= value <= high:
        raise ValueError(f"{what}: {value} is outside {low}..{high}")
    return value


def flag(value: object, what: str) -> int:
    """1 for True or 1, 0 for False or 0; TypeError for anything but a bool or an int, and
    ValueError for another int."""
    if not isinstance(value, int):
        raise TypeError(f"{what}: True or False is needed, not {type(value).__name__}")
    if value not in (0, 1):
        raise ValueError(f"{what}: True or False (1 or 0) is needed, not {value}")
    return int(value)


def sequence(values: object, what: str) -> Sequence[Any]:
    """values when they are a sequence (a list, a tuple, a range, ...), else TypeError: a set or
    a dict has no order of its own, and an iterator would be spent by counting it."""
    if not isinstance(values, Sequence) or isinstance(values, str):
        raise TypeError(f"{what}: a list or tuple is needed, not {type(values).__name__}")
    return values


def array(c_type: Any, values: object, what: str) -> ctypes.Array[Any]:
    """A C array of c_type holding the sequence values, each checked."""
    checked = [integer(c_type, value, f"{what}[{i}]")
               for i, value in enumerate(sequence(values, what))]
    return (c_type * len(checked))(*checked)


def flag_array(values: object, what: str) -> ctypes.Array[ctypes.c_uint8]:
    """A C array of bytes holding the sequence of flags values, each checked."""
    checked = [flag(value, f"{what}[{i}]") for i, value in enumerate(sequence(values, what))]
    return (ctypes.c_uint8 * len(checked))(*checked)


def byte_data(data: object, what: str) -> bytes:
    """The bytes of data given as bytes, bytearray or memoryview, else TypeError."""
    if not isinstance(data, (bytes, bytearray, memoryview)):
        hint = (": (value).to_bytes(size, 'little') gives the bytes of an integer"
                if isinstance(data, int) else "")
        raise TypeError(f"{what}: bytes, bytearray or memoryview is needed, not "
                        f"{type(data).__name__}{hint}")
    return bytes(data)


def byte_buffer(data: bytes) -> ctypes.Array[ctypes.c_uint8]:
    """A C array holding data, of at least one byte so that its address is never null."""
    return (ctypes.c_uint8 * max(len(data), 1)).from_buffer_copy(data.ljust(1, b"\0"))


def text(value: object, what: str) -> bytes:
    """The UTF-8 bytes of the str value, else TypeError; ValueError for a zero character."""
    if not isinstance(value, str):
        raise TypeError(f"{what}: a str is needed, not {type(value).__name__}")
    if "\0" in value:
        raise ValueError(f"{what}: {value!r} holds a zero character")
    return value.encode()


def path(value: object, what: str) -> bytes:
    """The file system bytes of the path value (a str, bytes or os.PathLike), else TypeError;
    ValueError for a zero byte."""
    try:
        encoded = os.fsencode(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{what}: a path is needed, not {type(value).__name__}") from None
    if b"\0" in encoded:
        raise ValueError(f"{what}: {value!r} holds a zero byte")
    return encoded


def function(value: object, what: str) -> object:
    """value when it can be called, else TypeError."""
    if not callable(value):
        raise TypeError(f"{what}: a function is needed, not {type(value).__name__}")
    return value
