"""Fixtures of the module's tests: the library from $ZEPHREL_LIBRARY_DIR or else the build tree's
lib folder, its simulated network, and a board set up on it."""
import os

import pytest

import zephrel

BOARD = 0


def pytest_addoption(parser):
    parser.addoption("--zephrel-build-lib", help="the build tree's folder of libzephrel.so")
    parser.addoption("--zephrel-header", help="include/zephrel.h")
    parser.addoption("--zephrel-example", help="the module's example program")
    parser.addoption("--zephrel-work", help="a folder for what the tests write")
    parser.addoption("--zephrel-source", help="the checkout")
    parser.addoption("--zephrel-version", help="the project's version")


@pytest.fixture(scope="session")
def library_dir(request):
    return os.environ.get(zephrel.LIBRARY_DIR_VARIABLE) or request.config.getoption(
        "--zephrel-build-lib")


@pytest.fixture(scope="session")
def lib(library_dir):
    return zephrel.Library(library_dir)


@pytest.fixture(scope="session")
def sim(lib):
    simulator = zephrel.Simulator(lib)
    simulator.record()  # the tests read back the calls and the streamed records
    return simulator


@pytest.fixture
def work(request):
    folder = os.path.join(request.config.getoption("--zephrel-work"), request.node.name)
    os.makedirs(folder, exist_ok=True)
    return folder


class Board:
    """Board 0 of the master type 3 library on a fresh simulated network; the nodes it adds
    are closed and the board shut down afterwards."""

    def __init__(self, lib, sim):
        self.lib = lib
        self.sim = sim
        self.nodes = []

    def start(self):
        self.lib.init_master(zephrel.MASTER_NIMBRELW, BOARD)

    def add(self, node, drive_type, event_time=10):
        self.nodes.append(node)
        self.lib.add_motor(BOARD, node, 0, 0, drive_type)
        self.lib.init_motor(BOARD, node, event_time)

    def close(self):
        for node in self.nodes:
            self.lib.raw.Zephrel_CloseMotor(BOARD, node)
        self.lib.raw.Zephrel_ShutdownMaster(BOARD)
        self.sim.trace(None)
        self.sim.reset()


@pytest.fixture
def quiet_board(lib, sim):
    """A network whose traffic depends on the calls alone: no timers, no bus events, and
    placeholder nodes that keep whatever they are sent."""
    sim.reset()
    sim.run_timers(False)
    sim.raise_bus_events(False)
    sim.set_default_nodes(zephrel.NODE_GENERIC)
    board = Board(lib, sim)
    yield board
    board.close()


@pytest.fixture
def drive_board(lib, sim):
    """A network of simulated CiA 402 drives running in real time."""
    sim.reset()
    # On a machine busy with other tests (or under a sanitizer) an answer may come late; it
    # must not read as a silent drive.
    sim.configure(None, 0, 10000)
    board = Board(lib, sim)
    yield board
    board.close()
