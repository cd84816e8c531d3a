"""Reads a trace of the virtual bus with python-can's LogReader, an independent reader of the
candump log format, and checks every frame against what the writer says it traced.

usage: read_trace_with_python_can.py WRITER... TRACE_FILE
(the writer's command, with the emulator that runs it in front when it is cross-built)
Exits 77 (skipped) where python-can is not installed.
"""
import subprocess
import sys

try:
    import can
except ImportError:
    print("python-can is not installed (Debian package python3-can)")
    sys.exit(77)

writer, path = sys.argv[1:-1], sys.argv[-1]
expected = []
for line in subprocess.run([*writer, path], check=True, capture_output=True, text=True).stdout.splitlines():
    can_id, length, data, time_us = line.split()
    expected.append((int(can_id, 16), int(length), bytes.fromhex(data.rstrip("-")), int(time_us)))

messages = list(can.LogReader(path))
if len(messages) != len(expected):
    sys.exit(f"{len(messages)} frames read, {len(expected)} traced")
for number, (message, (can_id, length, data, time_us)) in enumerate(zip(messages, expected), start=1):
    problems = []
    if message.arbitration_id != can_id or message.is_extended_id:
        problems.append(f"identifier {message.arbitration_id:#x}, extended {message.is_extended_id}")
    if message.is_remote_frame or message.is_error_frame or message.is_fd:
        problems.append("not a classical data frame")
    if message.dlc != length or bytes(message.data) != data:
        problems.append(f"data {bytes(message.data).hex()} of length {message.dlc}")
    if message.channel != "vbus0":
        problems.append(f"channel {message.channel!r}")
    if round(message.timestamp * 1_000_000) != time_us:
        problems.append(f"time {message.timestamp}")
    if problems:
        sys.exit(f"line {number}: " + "; ".join(problems))
print(f"{len(messages)} frames read back by python-can {can.__version__}")
