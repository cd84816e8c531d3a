"""Where the library and the master libraries are found, and loading them with ctypes.

libzephrel comes from the folder that the `library_dir` argument or the environment variable
ZEPHREL_LIBRARY_DIR names; without either, from the system's search for shared libraries. A
master library comes from the folder that holds the loaded libzephrel first, then from the
system's search: the same order in which libzephrel looks for it, so that the simulator's
controls reach the very master library that libzephrel drives.
"""
from __future__ import annotations

import ctypes
import os
from typing import Union

LIBRARY_DIR_VARIABLE = "ZEPHREL_LIBRARY_DIR"
# The SONAME first: it is what a program built against the library runs with.
LIBRARY_NAMES = ("libzephrel.so.2", "libzephrel.so")


class LibraryNotFound(OSError):
    """No libzephrel (or master library) could be loaded where it was looked for."""


def load_zephrel(library_dir: Union[str, os.PathLike[str], None] = None) -> ctypes.CDLL:
    """The loaded libzephrel: from library_dir, else from $ZEPHREL_LIBRARY_DIR, else from the
    system's search. Loading runs the library's load hook."""
    folder = library_dir if library_dir is not None else os.environ.get(LIBRARY_DIR_VARIABLE)
    folder = os.path.abspath(folder) if folder else folder
    if folder:
        candidates = [os.path.join(folder, name) for name in LIBRARY_NAMES]
        candidates = [path for path in candidates if os.path.exists(path)]
        where = folder
    else:
        candidates = list(LIBRARY_NAMES)
        where = "the system's library search"
    failures = []
    for candidate in candidates:
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            failures.append(str(error))
    detail = "; ".join(failures) if failures else "no such file"
    raise LibraryNotFound(f"{' or '.join(LIBRARY_NAMES)} not loadable from {where}: {detail}")


class _DlInfo(ctypes.Structure):
    _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]


def loaded_file(cdll: ctypes.CDLL, symbol: str) -> str:
    """The file that a loaded library was mapped from, found through one of its symbols."""
    dladdr = ctypes.CDLL(None).dladdr
    dladdr.argtypes = (ctypes.c_void_p, ctypes.POINTER(_DlInfo))
    dladdr.restype = ctypes.c_int
    info = _DlInfo()
    address = ctypes.cast(getattr(cdll, symbol), ctypes.c_void_p)
    if not dladdr(address, ctypes.byref(info)) or not info.dli_fname:
        raise LibraryNotFound(f"the file that holds {symbol} is unknown")
    return os.fsdecode(info.dli_fname)


def load_master(zephrel_cdll: ctypes.CDLL, file_name: str) -> ctypes.CDLL:
    """The master library file_name, from libzephrel's own folder first, then the system's
    search."""
    folder = os.path.dirname(loaded_file(zephrel_cdll, "Zephrel_DLLVersion"))
    beside = os.path.join(folder, file_name)
    try:
        return ctypes.CDLL(beside if os.path.exists(beside) else file_name)
    except OSError as error:
        raise LibraryNotFound(f"{file_name} not loadable beside {folder} or from the system's "
                              f"library search: {error}") from error
