"""Where the module finds libzephrel and the master library, and a process that leaves with
the library loaded, in fresh interpreters."""
import os
import shutil
import subprocess
import sys

import pytest

import zephrel
from zephrel import loader

REPORT_PATHS = """
import zephrel
lib = zephrel.Library({argument})
sim = zephrel.Simulator(lib)
print(lib.path)
print(zephrel.loader.loaded_file(sim.raw, "NimbrelSim_Reset"))
"""


def run(script, **environment):
    env = {key: value for key, value in os.environ.items()
           if key not in ("ZEPHREL_LIBRARY_DIR", "LD_LIBRARY_PATH")}
    env.update(environment)
    return subprocess.run([sys.executable, "-c", script], env=env, capture_output=True,
                          text=True, timeout=120)


def loaded_paths(argument="", **environment):
    finished = run(REPORT_PATHS.format(argument=argument), **environment)
    assert finished.returncode == 0, finished.stderr
    return finished.stdout.split()


@pytest.fixture(scope="module")
def build_lib(library_dir):
    return os.path.abspath(library_dir)


def test_the_environment_names_the_folder_and_the_master_comes_from_beside_it(build_lib):
    assert loaded_paths(ZEPHREL_LIBRARY_DIR=build_lib) == [
        os.path.join(build_lib, "libzephrel.so.2"), os.path.join(build_lib, "libNimbrelW.so")]


def test_the_argument_wins_over_the_environment(build_lib, tmp_path):
    paths = loaded_paths(repr(build_lib), ZEPHREL_LIBRARY_DIR=str(tmp_path))
    assert paths[0] == os.path.join(build_lib, "libzephrel.so.2")


def test_a_folder_without_the_library_is_named_in_the_failure(tmp_path):
    finished = run(REPORT_PATHS.format(argument=""), ZEPHREL_LIBRARY_DIR=str(tmp_path))
    assert finished.returncode != 0
    assert "LibraryNotFound" in finished.stderr and str(tmp_path) in finished.stderr


def test_without_a_setting_the_system_search_finds_the_soname(build_lib):
    paths = loaded_paths(LD_LIBRARY_PATH=build_lib)
    assert [os.path.realpath(path) for path in paths] == [
        os.path.realpath(os.path.join(build_lib, name))
        for name in ("libzephrel.so.2", "libNimbrelW.so")]


@pytest.fixture
def fake_checkout(tmp_path, build_lib):
    """A checkout's layout with a copy of the module and the build's libraries in
    build/default/lib."""
    checkout = tmp_path / "checkout"
    (checkout / "include").mkdir(parents=True)
    (checkout / "include" / "zephrel.h").touch()
    shutil.copytree(os.path.dirname(zephrel.__file__), checkout / "python" / "zephrel",
                    ignore=shutil.ignore_patterns("__pycache__"))
    lib = checkout / "build" / "default" / "lib"
    lib.mkdir(parents=True)
    for name in ("libzephrel.so.2", "libNimbrelW.so"):
        (lib / name).symlink_to(os.path.join(build_lib, name))
    return checkout


def test_the_module_of_a_checkout_finds_the_library_in_its_build_folder(fake_checkout,
                                                                        build_lib):
    lib = str(fake_checkout / "build" / "default" / "lib")
    python = str(fake_checkout / "python")
    assert loaded_paths(PYTHONPATH=python) == [os.path.join(lib, "libzephrel.so.2"),
                                               os.path.join(lib, "libNimbrelW.so")]
    # The environment still wins; a module outside a checkout's python folder has no build.
    assert loaded_paths(PYTHONPATH=python, ZEPHREL_LIBRARY_DIR=build_lib)[0] == os.path.join(
        build_lib, "libzephrel.so.2")
    os.rename(fake_checkout / "python", fake_checkout / "module")
    finished = run(REPORT_PATHS.format(argument=""), PYTHONPATH=str(fake_checkout / "module"))
    assert "LibraryNotFound" in finished.stderr


# Each platform's names, looked for in a folder that holds the files of both.
@pytest.mark.parametrize("platform, zephrel_files, masters", [
    ("win32", ["Zephrel.dll"], {zephrel.MASTER_TOLVANE: "Tolvane.DLL",
                                zephrel.MASTER_NIMBRELW: "NimbrelW.DLL"}),
    ("linux", ["libzephrel.so.2", "libzephrel.so"], {zephrel.MASTER_TOLVANE: "libTolvane.so",
                                                     zephrel.MASTER_NIMBRELW: "libNimbrelW.so"}),
])
def test_a_folder_is_searched_for_the_platform_s_files(tmp_path, platform, zephrel_files,
                                                       masters):
    everything = ["Zephrel.dll", "Tolvane.DLL", "NimbrelW.DLL", "libzephrel.so.2",
                  "libzephrel.so", "libTolvane.so", "libNimbrelW.so"]
    full, empty = tmp_path / "full", tmp_path / "empty"
    for folder in (full, empty):
        folder.mkdir()
    for name in everything:
        (full / name).touch()
    assert loader.zephrel_candidates(str(full), platform) == [str(full / name)
                                                              for name in zephrel_files]
    assert loader.zephrel_candidates(str(empty), platform) == []
    assert loader.zephrel_candidates(None, platform) == zephrel_files
    for master_type, name in masters.items():
        assert loader.master_candidate(str(full), master_type, platform) == str(full / name)
        # None beside it: the system's search for the name.
        assert loader.master_candidate(str(empty), master_type, platform) == name


# The library's unload hook runs at the process's exit, after the interpreter has ended: with
# drives switched on and moving, and a clock of Python's still installed.
LEAVE_MOVING = """
import zephrel
lib = zephrel.Library()
sim = zephrel.Simulator(lib)
sim.set_clock(lambda: 7)
for node in (1, 2):
    sim.set_drive_type(0, node, 1)
lib.init_master(zephrel.MASTER_NIMBRELW, 0)
for node in (1, 2):
    lib.add_motor(0, node, 0, 0, 1)
    lib.init_motor(0, node, 10)
    lib.pp_motion_move(0, node, True, True, 100000, 10000, 5000, 10000)
{more}
print("leaving")
"""
STREAM = "lib.ip_path_move(0, [1, 2], [1, 1], [list(range(0, 4000, 10)), list(range(0, 2000, 5))])"


def test_leaving_with_drives_on_and_moving_ends_cleanly(build_lib):
    finished = run(LEAVE_MOVING.format(more=""), ZEPHREL_LIBRARY_DIR=build_lib)
    assert (finished.returncode, finished.stdout, finished.stderr) == (0, "leaving\n", "")


# At exit libzephrel's exit handler stops the interpolation worker before the master library,
# loaded after it, is finalised.
def test_leaving_while_a_stream_runs_ends_cleanly(build_lib):
    script = LEAVE_MOVING.format(more="for node in (1, 2):\n    lib.ip_initial(0, node)\n" + STREAM)
    finished = run(script, ZEPHREL_LIBRARY_DIR=build_lib)
    assert (finished.returncode, finished.stdout, finished.stderr) == (0, "leaving\n", "")
