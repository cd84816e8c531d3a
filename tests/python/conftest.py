"""Fixtures of the module's tests: the module's own pytest fixtures (zephrel.testing), on the
library of the folder --zephrel-library-dir names (the build tree's lib folder), and two kinds of
board on its simulated network."""
import os

import pytest

import zephrel

# Named, not imported: pytest rewrites the asserts of a plugin that it imports itself.
pytest_plugins = ["zephrel.testing"]

BOARD = 0


def pytest_addoption(parser):
    parser.addoption("--zephrel-header", help="include/zephrel.h")
    parser.addoption("--zephrel-example", help="the module's example program")
    parser.addoption("--zephrel-work", help="a folder for what the tests write")
    parser.addoption("--zephrel-source", help="the checkout")
    parser.addoption("--zephrel-version", help="the project's version")


@pytest.fixture(scope="session")
def library_dir(request):
    return request.config.getoption("--zephrel-library-dir")


@pytest.fixture(scope="session")
def lib(zephrel_library):
    return zephrel_library


@pytest.fixture(scope="session")
def sim(zephrel_simulator):
    return zephrel_simulator


@pytest.fixture
def work(request):
    folder = os.path.join(request.config.getoption("--zephrel-work"), request.node.name)
    os.makedirs(folder, exist_ok=True)
    return folder


@pytest.fixture
def quiet_board(simulated_network):
    """A network whose traffic depends on the calls alone: no timers, no bus events, and
    placeholder nodes that keep whatever they are sent."""
    sim = simulated_network.sim
    sim.run_timers(False)
    sim.raise_bus_events(False)
    sim.set_default_nodes(zephrel.NODE_GENERIC)
    return simulated_network


@pytest.fixture
def drive_board(simulated_network):
    """A network of simulated CiA 402 drives running in real time."""
    # On a machine busy with other tests (or under a sanitizer) an answer may come late; it
    # must not read as a silent drive.
    simulated_network.sim.configure(None, 0, 10000)
    return simulated_network
