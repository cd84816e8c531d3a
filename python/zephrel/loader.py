"""Where the library and the master libraries are found, and loading them with ctypes.

libzephrel comes from the folder that the `library_dir` argument or the environment variable
ZEPHREL_LIBRARY_DIR names; without either, from the build folder of the checkout that the module
stands in (build/default/lib, where the default CMake preset builds it), else from the system's
search for shared libraries. A
master library comes from the folder that holds the loaded libzephrel first, then from the
system's search: the same order in which libzephrel looks for it, so that the simulator's
controls reach the very master library that libzephrel drives.

The files are named as each platform's build names them: libzephrel.so.2 and libNimbrelW.so on
Linux, Zephrel.dll and NimbrelW.DLL beside it on Windows. On Windows Python's system search for
a DLL looks beside python.exe, in the system folders and in those added with
os.add_dll_directory(), never on PATH.
"""
from __future__ import annotations

import ctypes
import os
import sys
from typing import NamedTuple, Optional, Union

LIBRARY_DIR_VARIABLE = "ZEPHREL_LIBRARY_DIR"
# Where the default CMake preset puts the libraries, in a checkout.
CHECKOUT_LIBRARY_DIR = os.path.join("build", "default", "lib")

# The master types of Zephrel_InitMaster, each with its master library.
MASTER_TOLVANE = 1
MASTER_NIMBRELW = 3


class FileNames(NamedTuple):
    """The files of one platform."""

    zephrel: tuple[str, ...]
    """libzephrel's names, in the order tried."""
    masters: dict[int, str]
    """Each master type's master library."""


# The SONAME first on POSIX systems: it is what a program built against the library runs with.
POSIX_FILES = FileNames(("libzephrel.so.2", "libzephrel.so"),
                        {MASTER_TOLVANE: "libTolvane.so", MASTER_NIMBRELW: "libNimbrelW.so"})
WINDOWS_FILES = FileNames(("Zephrel.dll",),
                          {MASTER_TOLVANE: "Tolvane.DLL", MASTER_NIMBRELW: "NimbrelW.DLL"})


class LibraryNotFound(OSError):
    """No libzephrel (or master library) could be loaded where it was looked for."""


def file_names(platform: str = sys.platform) -> FileNames:
    """The files' names on platform (a value of sys.platform)."""
    return WINDOWS_FILES if platform == "win32" else POSIX_FILES


def zephrel_candidates(folder: Optional[str], platform: str = sys.platform) -> list[str]:
    """What is tried for libzephrel, in order: the files of its names that folder holds, or
    without a folder the names for the system's search."""
    names = file_names(platform).zephrel
    if not folder:
        return list(names)
    return [path for path in (os.path.join(folder, name) for name in names)
            if os.path.exists(path)]


def master_candidate(zephrel_folder: str, master_type: int,
                     platform: str = sys.platform) -> str:
    """What is loaded for the master library of master_type: the file beside libzephrel, or
    without one the name for the system's search."""
    name = file_names(platform).masters[master_type]
    beside = os.path.join(zephrel_folder, name)
    return beside if os.path.exists(beside) else name


def checkout_library_dir(package_dir: str, platform: str = sys.platform) -> Optional[str]:
    """The build folder of the checkout whose python/ folder holds the package at package_dir,
    when it holds libzephrel; else None (an installed module stands in no checkout)."""
    python_dir = os.path.dirname(os.path.abspath(package_dir))
    checkout = os.path.dirname(python_dir)
    if (os.path.basename(python_dir) != "python"
            or not os.path.isfile(os.path.join(checkout, "include", "zephrel.h"))):
        return None
    folder = os.path.join(checkout, CHECKOUT_LIBRARY_DIR)
    return folder if zephrel_candidates(folder, platform) else None


def _word_size_hint() -> str:
    if sys.platform != "win32":
        return ""
    bits = 8 * ctypes.sizeof(ctypes.c_void_p)
    return f" (this Python is {bits}-bit: it loads a {bits}-bit Zephrel.dll only)"


def load_zephrel(library_dir: Union[str, os.PathLike[str], None] = None) -> ctypes.CDLL:
    """The loaded libzephrel: from library_dir, else from $ZEPHREL_LIBRARY_DIR, else from the
    build folder of the module's checkout, else from the system's search. Loading runs the
    library's load hook."""
    folder = library_dir if library_dir is not None else os.environ.get(LIBRARY_DIR_VARIABLE)
    folder = os.path.abspath(folder) if folder else None
    if folder is None:
        folder = checkout_library_dir(os.path.dirname(__file__))
    names = file_names().zephrel
    failures = []
    for candidate in zephrel_candidates(folder):
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            failures.append(str(error))
    where = folder or "the system's library search"
    detail = "; ".join(failures) if failures else "no such file"
    raise LibraryNotFound(f"{' or '.join(names)} not loadable from {where}: {detail}"
                          f"{_word_size_hint()}")


class _DlInfo(ctypes.Structure):
    _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]


def loaded_file(cdll: ctypes.CDLL, symbol: str) -> str:
    """The file that a loaded library was mapped from, found through one of its symbols (on
    Windows through its module handle)."""
    if sys.platform == "win32":
        return _windows_module_file(cdll)
    dladdr = ctypes.CDLL(None).dladdr
    dladdr.argtypes = (ctypes.c_void_p, ctypes.POINTER(_DlInfo))
    dladdr.restype = ctypes.c_int
    info = _DlInfo()
    address = ctypes.cast(getattr(cdll, symbol), ctypes.c_void_p)
    if not dladdr(address, ctypes.byref(info)) or not info.dli_fname:
        raise LibraryNotFound(f"the file that holds {symbol} is unknown")
    return os.fsdecode(info.dli_fname)


def _windows_module_file(cdll: ctypes.CDLL) -> str:
    from ctypes import wintypes
    get_module_file_name = ctypes.WinDLL("kernel32").GetModuleFileNameW  # type: ignore[attr-defined]
    get_module_file_name.argtypes = (wintypes.HMODULE, wintypes.LPWSTR, wintypes.DWORD)
    get_module_file_name.restype = wintypes.DWORD
    path = ctypes.create_unicode_buffer(32768)
    length = get_module_file_name(cdll._handle, path, len(path))
    if length == 0 or length >= len(path):
        raise LibraryNotFound(f"the file of {cdll._name} is unknown")
    return path.value


def load_master(zephrel_cdll: ctypes.CDLL, master_type: int) -> ctypes.CDLL:
    """The master library of master_type, from libzephrel's own folder first, then the
    system's search."""
    folder = os.path.dirname(loaded_file(zephrel_cdll, "Zephrel_DLLVersion"))
    candidate = master_candidate(folder, master_type)
    try:
        return ctypes.CDLL(candidate)
    except OSError as error:
        raise LibraryNotFound(f"{os.path.basename(candidate)} not loadable beside {folder} or "
                              f"from the system's library search: {error}"
                              f"{_word_size_hint()}") from error
