"""Simulated drives moved through the module in real time, and the example that plots two."""
import csv
import os
import subprocess
import sys
import time

import zephrel

BOARD = 0
TARGET_REACHED = 0x0400


def eventually(condition, seconds=15.0):
    time.sleep(0.06)  # the move's first PDOs
    give_up = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > give_up:
            return False
        time.sleep(0.01)
    return True


def test_two_drives_move_to_their_targets_and_report_them(lib, sim, drive_board):
    drive_board.start()
    for node, drive_type in ((11, 1), (12, 4)):
        drive_board.add_drive(node, drive_type)
        lib.servo_on_off(BOARD, node, True)
    assert eventually(lambda: lib.is_servo_on(BOARD, 11) and lib.is_servo_on(BOARD, 12))
    lib.pp_motion_move(BOARD, 11, True, True, 8000, 40000, 16000, 40000)
    lib.pp_motion_move(BOARD, 12, True, True, -6000, 40000, 16000, 40000)
    assert eventually(lambda: all(lib.motor_status(BOARD, node).target_reached
                                  for node in (11, 12)))
    assert [lib.pp_current_position(BOARD, node) for node in (11, 12)] == [8000, -6000]
    assert [round(sim.drive_state(BOARD, node).position) for node in (11, 12)] == [8000, -6000]
    assert sim.drive_state(BOARD, 11).state_name == "operation enabled"


def test_a_drive_fault_shows_through_the_library_and_clears(lib, sim, drive_board):
    drive_board.start()
    drive_board.add_drive(13, 1)
    lib.servo_on_off(BOARD, 13, True)
    sim.inject_drive_fault(BOARD, 13, zephrel.DRIVE_FAULT_FOLLOWING_ERROR)
    assert eventually(lambda: lib.motor_status(BOARD, 13).fault)
    assert lib.get_servo_alarm(BOARD, 13) == 0x0024
    assert sim.drive_state(BOARD, 13).state_name == "fault"
    lib.reset_alarm(BOARD, 13)
    lib.servo_reset(BOARD, 13, False)
    assert eventually(lambda: not lib.motor_status(BOARD, 13).fault)
    assert lib.get_servo_alarm(BOARD, 13) == 0


# As typed in a checkout: the example finds the module beside it, without PYTHONPATH.
def test_the_example_moves_two_drives_and_plots_them(request, library_dir, work):
    example = request.config.getoption("--zephrel-example")
    env = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    finished = subprocess.run([sys.executable, example, work, "--library-dir", library_dir],
                              env=env, capture_output=True, text=True, timeout=120)
    assert finished.returncode == 0, finished.stderr
    assert "profile position: reached, positions [20000, -10000]" in finished.stdout
    assert "synchronised back to 0: reached, positions [0, 0]" in finished.stdout
    with open(os.path.join(work, "two_drives.csv"), newline="") as table:
        rows = list(csv.reader(table))
    assert rows[0] == ["time_s", "step", "node1_position", "node1_velocity", "node2_position",
                       "node2_velocity"]
    assert {"profile position", "synchronised back to 0"} <= {row[1] for row in rows[1:]}
    with open(os.path.join(work, "two_drives.png"), "rb") as image:
        assert image.read(8) == b"\x89PNG\r\n\x1a\n"
