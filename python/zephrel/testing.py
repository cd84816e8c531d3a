"""pytest fixtures for tests on the simulated network of the NimbrelW master library.

Installed with pip, the package registers this module with pytest by itself (entry point
`zephrel.testing` in group pytest11); with the module installed otherwise (the Debian package, a
build tree on PYTHONPATH), a conftest.py names it:

    pytest_plugins = ["zephrel.testing"]

A test then asks for a fresh network:

    def test_a_drive_switches_on(simulated_network):
        network = simulated_network
        network.start()
        network.add_drive(1, drive_type=1)
        network.lib.servo_on_off(network.board, 1, True)

The library is loaded once per process, since it keeps its tables for the process's life: from
the folder that `--zephrel-library-dir` names, else where Library() finds it
($ZEPHREL_LIBRARY_DIR, the system's search).
"""
from __future__ import annotations

from collections.abc import Iterator
from typing import Any

import pytest

from .errors import ZephrelError
from .library import Library
from .loader import MASTER_NIMBRELW
from .sim import Simulator

LIBRARY_DIR_OPTION = "--zephrel-library-dir"


def pytest_addoption(parser: Any) -> None:
    parser.getgroup("zephrel").addoption(
        LIBRARY_DIR_OPTION, help="the folder of the Zephrel library the tests load")


class SimulatedNetwork:
    """A simulated network reset for one test, with the library and the simulator that reach
    it; board is the board that start() and add_drive() use."""

    def __init__(self, lib: Library, sim: Simulator, board: int = 0) -> None:
        self.lib = lib
        self.sim = sim
        self.board = board

    def start(self, setting: int = 0) -> None:
        """Initialises the board on the NimbrelW master library."""
        self.lib.init_master(MASTER_NIMBRELW, self.board, setting)

    def add_drive(self, node: int, drive_type: int, event_time: int = 10) -> None:
        """Puts a simulated drive of drive_type (0 to 4) at node, registers and configures it
        (event_time in ms, see Library.init_motor)."""
        self.sim.set_drive_type(self.board, node, drive_type)
        self.lib.add_motor(self.board, node, 0, 0, drive_type)
        self.lib.init_motor(self.board, node, event_time)

    def close(self) -> None:
        """Closes the drives and boards opened through lib, whatever they answer (a test may
        have scripted failures), ends a trace, takes a clock from Python away and resets the
        network."""
        try:
            self.lib.close()
        except ZephrelError:
            pass
        self.sim.trace(None)
        self.sim.close()
        self.sim.reset()


@pytest.fixture(scope="session")
def zephrel_library(request: Any) -> Library:
    """The library, loaded once for the session."""
    return Library(request.config.getoption(LIBRARY_DIR_OPTION))


@pytest.fixture(scope="session")
def zephrel_simulator(zephrel_library: Library) -> Iterator[Simulator]:
    """The simulated network's controls, with the recorder on (Simulator.calls())."""
    with Simulator(zephrel_library) as simulator:
        simulator.record()
        yield simulator


@pytest.fixture
def simulated_network(zephrel_library: Library,
                      zephrel_simulator: Simulator) -> Iterator[SimulatedNetwork]:
    """A fresh simulated network for the test; what the test opened on it is closed after it,
    and the network reset."""
    zephrel_simulator.reset()
    network = SimulatedNetwork(zephrel_library, zephrel_simulator)
    yield network
    network.close()
