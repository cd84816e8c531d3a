#!/usr/bin/env python3
"""Moves two simulated drives through the library and plots them.

    two_drives.py [output folder] [--library-dir DIR]

Runs as it is from a checkout, once the default CMake preset has built the library; elsewhere
with the module installed (the Debian package, pip) and the library where Library() finds it.

Node 1 (drive type 1) and node 2 (drive type 3) on the simulated network of the NimbrelW master
library: switched on, moved each on its own in profile position, then together in a
synchronised move back to 0 so that they arrive at once. Their positions and velocities, as the
library reads them every 10 ms, go to two_drives.csv and two_drives.png in the output folder.
"""
import argparse
import csv
import os
import sys
import time

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402

try:
    import zephrel
except ModuleNotFoundError as missing:
    if missing.name != "zephrel":
        raise
    # Run from a checkout: the module stands in the folder above this one, and finds the
    # library in the checkout's build folder by itself.
    sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
    import zephrel

BOARD = 0
DRIVES = ((1, 1), (2, 3))  # (node, drive type)
NODES = [node for node, _ in DRIVES]
SAMPLE_PERIOD_S = 0.01
TARGET_REACHED = 0x0400
# A move's first statusword with target reached clear may still be on its way when the call
# that started it returns.
FIRST_PDOS_S = 0.06


class Recorder:
    """The drives' readouts, sampled while waiting for a move to end."""

    def __init__(self, lib):
        self.lib = lib
        self.start = time.monotonic()
        self.rows = []

    def sample(self, step):
        row = [round(time.monotonic() - self.start, 3), step]
        for node in NODES:
            row += [self.lib.pp_current_position(BOARD, node),
                    self.lib.pv_current_velocity(BOARD, node)]
        self.rows.append(row)

    def wait_until_reached(self, step, timeout_s=15.0):
        started = time.monotonic()
        give_up = started + timeout_s
        reached = False
        while not reached:
            if time.monotonic() > give_up:
                raise TimeoutError(f"{step}: the drives did not report target reached")
            self.sample(step)
            time.sleep(SAMPLE_PERIOD_S)
            if time.monotonic() - started > FIRST_PDOS_S:
                reached = all(self.lib.motor_status(BOARD, node).statusword & TARGET_REACHED
                              for node in NODES)
        self.sample(step)
        positions = [self.lib.pp_current_position(BOARD, node) for node in NODES]
        print(f"{step}: reached, positions {positions}")

    def pause(self, step, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.sample(step)
            time.sleep(SAMPLE_PERIOD_S)


def move(lib, recorder):
    for node in NODES:
        lib.servo_on_off(BOARD, node, True)
    recorder.pause("switched on", 0.1)
    lib.pp_motion_move(BOARD, 1, True, True, 20000, 40000, 16000, 40000)
    lib.pp_motion_move(BOARD, 2, True, True, -10000, 20000, 6000, 20000)
    recorder.wait_until_reached("profile position")
    for node in NODES:
        lib.sync_initial(BOARD, node)
    lib.sync_move_ex(BOARD, NODES, [0, 0], 30000, 12000, 30000, True)
    recorder.wait_until_reached("synchronised back to 0")


def write_csv(path, rows):
    with open(path, "w", newline="") as output:
        writer = csv.writer(output)
        header = ["time_s", "step"]
        for node in NODES:
            header += [f"node{node}_position", f"node{node}_velocity"]
        writer.writerow(header)
        writer.writerows(rows)


def plot(path, rows):
    times = [row[0] for row in rows]
    figure, (positions, velocities) = plt.subplots(2, 1, sharex=True, figsize=(10, 6),
                                                   constrained_layout=True)
    for i, (node, drive_type) in enumerate(DRIVES):
        label = f"node {node} (drive type {drive_type})"
        positions.plot(times, [row[2 + 2 * i] for row in rows], label=label)
        velocities.plot(times, [row[3 + 2 * i] for row in rows], label=label)
    positions.set_ylabel("position (increments)")
    velocities.set_ylabel("velocity (increments/s)")
    velocities.set_xlabel("time (s)")
    positions.legend(loc="upper right")
    for axes in (positions, velocities):
        axes.grid(True, linewidth=0.3)
    figure.savefig(path, dpi=100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default=".")
    parser.add_argument("--library-dir", help="the folder of libzephrel.so (default: where "
                        "zephrel.Library() finds it)")
    arguments = parser.parse_args()

    lib = zephrel.Library(arguments.library_dir)
    sim = zephrel.Simulator(lib)
    print(f"libzephrel {lib.dll_version():#x} from {lib.path}")
    sim.reset()
    for node, drive_type in DRIVES:
        # The master learns no drive type from the library: the simulated network is told
        # which drive stands at each node before the node is added.
        sim.set_drive_type(BOARD, node, drive_type)
    lib.init_master(zephrel.MASTER_NIMBRELW, BOARD)
    recorder = Recorder(lib)
    try:
        for node, drive_type in DRIVES:
            lib.add_motor(BOARD, node, 0, 0, drive_type)
            lib.init_motor(BOARD, node, 10)
        move(lib, recorder)
    finally:
        for node in NODES:
            lib.raw.Zephrel_CloseMotor(BOARD, node)
        lib.shutdown_master(BOARD)
    os.makedirs(arguments.output, exist_ok=True)
    write_csv(os.path.join(arguments.output, "two_drives.csv"), recorder.rows)
    plot(os.path.join(arguments.output, "two_drives.png"), recorder.rows)
    print(f"plot: {os.path.join(arguments.output, 'two_drives.png')}")


if __name__ == "__main__":
    main()
