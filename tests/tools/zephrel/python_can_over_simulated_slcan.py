"""python-can's slcan interface, an independent host side of the protocol, talks to the simulated
adapter of `zephrel simulate --slcan` over its pseudo-terminal: it reads node 1's device type
and sets its heartbeat by SDO (frames each way), hears the heartbeats it then sends, and once the tool is interrupted the
pseudo-terminal is gone.

usage: python_can_over_simulated_slcan.py TOOL
Exits 77 (skipped) where python-can or pyserial is not installed.
"""
import os
import signal
import subprocess
import sys
import time

try:
    import can
    import serial  # noqa: F401  (python-can's slcan interface needs it)
except ImportError:
    print("python-can or pyserial is not installed (Debian packages python3-can, python3-serial)")
    sys.exit(77)

tool = sys.argv[1]
simulator = subprocess.Popen([tool, "simulate", "--slcan", "--sim-drives", "1:1"],
                             stdout=subprocess.PIPE, text=True)
try:
    line = simulator.stdout.readline()
    prefix = "slcan adapter on "
    if not line.startswith(prefix):
        sys.exit(f"the tool said {line!r}, not where its adapter is")
    path = line[len(prefix):].split()[0]

    bus = can.Bus(interface="slcan", channel=path, bitrate=1000000, sleep_after_open=0)
    try:
        def exchange(request, answer_id, expected):
            bus.send(can.Message(arbitration_id=0x601, is_extended_id=False, data=request))
            give_up = time.monotonic() + 10
            while time.monotonic() < give_up:
                message = bus.recv(timeout=0.5)
                if message is not None and message.arbitration_id == answer_id:
                    if bytes(message.data) != bytes(expected) or message.is_extended_id:
                        sys.exit(f"node 1 answered {message}, not {bytes(expected).hex()}")
                    return message
            sys.exit(f"no answer from node 1 to {bytes(request).hex()}")

        # Its device type, then a heartbeat every 50 ms, which it then sends unasked.
        exchange([0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0], 0x581,
                 [0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00])
        exchange([0x2B, 0x17, 0x10, 0x00, 50, 0, 0, 0], 0x581, [0x60, 0x17, 0x10, 0, 0, 0, 0, 0])
        heartbeats = 0
        give_up = time.monotonic() + 10
        while heartbeats < 3 and time.monotonic() < give_up:
            message = bus.recv(timeout=0.5)
            if message is not None and message.arbitration_id == 0x701 and len(message.data) == 1:
                heartbeats += 1
        if heartbeats < 3:
            sys.exit(f"{heartbeats} heartbeats of node 1 heard, not 3")
    finally:
        bus.shutdown()

    simulator.send_signal(signal.SIGINT)
    if simulator.wait(timeout=10) != 0:
        sys.exit(f"the tool ended with {simulator.returncode} after Ctrl-C")
    if os.path.exists(path):
        sys.exit(f"{path} is still there after the tool ended")
finally:
    if simulator.poll() is None:
        simulator.kill()
        simulator.wait()
print("python-can exchanged frames with the simulated adapter")
