"""The controls of the simulated network, the master libraries' `...Sim_` interface declared in
masters/sim_master.h: reset it, tell it which drive stands at a node, script results, read the
recorded operation calls, inject events and faults, read what a simulated drive is doing.

Simulator(library) opens the master library that the loaded libzephrel uses for the master type
(NimbrelW unless told otherwise), so that the controls act on the network that libzephrel's
calls reach.
"""
import atexit
import ctypes
from ctypes import POINTER, c_char_p, c_int, c_uint8, c_uint16, c_uint32

from . import checks, loader
from .errors import SimulatorError

MASTER_TOLVANE = 1
MASTER_NIMBRELW = 3

# master type: (file name, prefix of the control interface)
MASTER_LIBRARIES = {
    MASTER_TOLVANE: ("libTolvane.so", "TolvaneSim_"),
    MASTER_NIMBRELW: ("libNimbrelW.so", "NimbrelSim_"),
}

# What stands at a node-ID besides a drive of type 0 to 4 (set_drive_type, set_default_nodes):
# a drive with the objects of every type, a placeholder that keeps what it is sent, nothing.
DRIVE_ANY_TYPE = 0xFFFE
NODE_GENERIC = 0xFFFF
NODE_NONE = 0xFFFD

# Faults a simulated drive can be given (inject_drive_fault).
DRIVE_FAULT_FOLLOWING_ERROR = 1
DRIVE_FAULT_OVER_CURRENT = 2

# Sim_DriveState's `state`.
DRIVE_STATES = ("not ready to switch on", "switch on disabled", "ready to switch on",
                "switched on", "operation enabled", "quick stop active", "fault reaction active",
                "fault")

CLOCK = ctypes.CFUNCTYPE(c_uint32)


class DriveState(ctypes.Structure):
    """What a simulated drive is doing (SimDriveState)."""
    _fields_ = [("position", ctypes.c_double), ("velocity", ctypes.c_double),
                ("torque", ctypes.c_double), ("statusword", c_uint16), ("mode", ctypes.c_int8),
                ("state", c_uint8), ("alarm", c_uint16),
                ("interpolation_set_points", c_uint32), ("interpolation_underruns", c_uint32)]

    @property
    def state_name(self):
        return DRIVE_STATES[self.state] if self.state < len(DRIVE_STATES) else str(self.state)


u8, u16, u32 = c_uint8, c_uint16, c_uint32
u8_p, u32_p = POINTER(c_uint8), POINTER(c_uint32)

# operation: (result type, argument types), in the header's order.
CONTROLS = {
    "Reset": (None, ()),
    "SetClock": (None, (CLOCK,)),
    "RecordCalls": (None, (u32,)),
    "CallCount": (u32, ()),
    "CallText": (u32, (u32, c_char_p, u32)),
    "CallTime": (u32, (u32,)),
    "ClearCalls": (None, ()),
    "RestartScripts": (None, ()),
    "Script": (None, (c_char_p, u32, u16)),
    "SetTxPdo": (None, (u8, u16, u8_p, u8)),
    "SetObject": (None, (u8, u8, u16, u8, u8_p, u32)),
    "GetObject": (u32, (u8, u8, u16, u8, u8_p, u32)),
    "InjectBootUp": (c_int, (u8, u8)),
    "InjectNmtError": (c_int, (u8, u8, u8)),
    "InjectEmergency": (c_int, (u8, u8, u8_p)),
    "InjectSyncGroupStop": (c_int, (u8, u8)),
    "Configure": (None, (c_char_p, u32, u32)),
    "Trace": (None, (c_char_p,)),
    "RaiseBusEvents": (None, (c_int,)),
    "RunTimers": (None, (c_int,)),
    "SyncGroupCounts": (c_int, (u8, u32_p, u32_p, u32_p)),
    "SetSyncGroupRoom": (None, (u8, u32)),
    "SetSyncGroupManual": (None, (c_int,)),
    "ConsumeSyncCycles": (u32, (u8, u32)),
    "SyncGroupPending": (u32, (u8,)),
    "SyncGroupRunning": (c_int, (u8,)),
    "RecordSyncGroup": (None, (u32,)),
    "SyncGroupRecords": (u32, (u8, u16, u8_p, u32)),
    "SetDriveType": (c_int, (u8, u8, u16)),
    "SetDefaultNodes": (c_int, (u16,)),
    "PowerCycle": (c_int, (u8, u8)),
    "InjectDriveFault": (c_int, (u8, u8, u8)),
    "DriveState": (c_int, (u8, u8, POINTER(DriveState))),
}

# The largest object an SDO transfer of the simulated nodes carries.
OBJECT_ROOM = 4096


class Simulator:
    """The control interface of the master library of master_type that library uses."""

    def __init__(self, library, master_type=MASTER_NIMBRELW):
        file_name, prefix = MASTER_LIBRARIES[master_type]
        self.raw = loader.load_master(library.raw, file_name)
        self._functions = {}
        for operation, (result, arguments) in CONTROLS.items():
            function = getattr(self.raw, prefix + operation)
            function.restype = result
            function.argtypes = arguments
            self._functions[operation] = function
        self._clock = None
        self._clock_cleared_at_exit = False

    def _c(self, operation, *arguments):
        function = self._functions[operation]
        checked = [checks.integer(c_type, value, f"Sim_{operation} argument {i + 1}")
                   if c_type in checks.RANGES else value
                   for i, (c_type, value) in enumerate(zip(function.argtypes, arguments))]
        return function(*checked)

    def _done(self, operation, *arguments):
        if not self._c(operation, *arguments):
            raise SimulatorError(f"Sim_{operation}{arguments} did nothing")

    # ---- The network and its recorder ------------------------------------------------------

    def reset(self):
        """Forgets boards, nodes, objects, PDOs, handlers, scripts and recorded calls."""
        self._c("Reset")

    def set_clock(self, clock):
        """clock() gives the milliseconds that stamp recorded calls; None: the steady clock.
        The simulator calls it on its own threads; it is taken away again at interpreter exit,
        before Python can no longer run it."""
        if clock is not None:
            checks.function(clock, "set_clock clock")
        self._clock = CLOCK(clock) if clock is not None else None
        self._c("SetClock", self._clock if self._clock is not None else CLOCK())
        if self._clock is not None and not self._clock_cleared_at_exit:
            atexit.register(self.set_clock, None)
            self._clock_cleared_at_exit = True

    def record(self, calls=1000000, sync_group_records=1000000):
        """Turns the recorder on for the newest `calls` operation calls and the sync group log
        for the newest `sync_group_records` records of each COB-ID; 0 turns either off, as both
        are until they are turned on. They stay as set through reset()."""
        self._c("RecordCalls", calls)
        self._c("RecordSyncGroup", sync_group_records)

    def calls(self):
        """The recorded operation calls, oldest first, each as
        "Operation(arg, arg, ...) = result" (while the recorder is on: record())."""
        return [self.call_text(i) for i in range(self._c("CallCount"))]

    def call_text(self, call):
        size = self._c("CallText", call, None, 0) + 1
        text = ctypes.create_string_buffer(size)
        self._c("CallText", call, text, size)
        return text.value.decode()

    def call_times(self):
        return [self._c("CallTime", i) for i in range(self._c("CallCount"))]

    def clear_calls(self):
        self._c("ClearCalls")

    def restart_scripts(self):
        self._c("RestartScripts")

    def script(self, operation, call, result):
        """operation (without prefix) answers result on its call-th call, every call for 0."""
        self._c("Script", checks.text(operation, "script operation"), call, result)

    def configure(self, interface=None, bit_rate=0, sdo_timeout_ms=0):
        """The network of each board set up from now on; None or 0 keeps a setting."""
        interface = checks.text(interface, "configure interface") if interface else None
        self._c("Configure", interface, bit_rate, sdo_timeout_ms)

    def trace(self, path):
        """A candump log of every frame, from the networks set up from now on; None ends it."""
        self._c("Trace", checks.path(path, "trace path") if path else None)

    def raise_bus_events(self, raise_events):
        self._c("RaiseBusEvents", checks.flag(raise_events, "raise_bus_events"))

    def run_timers(self, run):
        self._c("RunTimers", checks.flag(run, "run_timers"))

    # ---- Objects and PDOs ------------------------------------------------------------------

    def set_tx_pdo(self, board, cob_id, data):
        data = checks.byte_data(data, "set_tx_pdo data")
        self._c("SetTxPdo", board, cob_id, checks.byte_buffer(data), len(data))

    def set_object(self, board, node, index, subindex, data):
        data = checks.byte_data(data, "set_object data")
        self._c("SetObject", board, node, index, subindex, checks.byte_buffer(data),
                len(data))

    def get_object(self, board, node, index, subindex):
        """The entry's bytes, None when the node has no such entry."""
        buffer = (c_uint8 * OBJECT_ROOM)()
        length = self._c("GetObject", board, node, index, subindex, buffer, OBJECT_ROOM)
        if length == 0:
            return None
        if length > OBJECT_ROOM:
            buffer = (c_uint8 * length)()
            self._c("GetObject", board, node, index, subindex, buffer, length)
        return bytes(buffer[:length])

    # ---- Events: each returns whether an installed handler ran -----------------------------

    def inject_boot_up(self, board, node):
        return bool(self._c("InjectBootUp", board, node))

    def inject_nmt_error(self, board, node, state):
        return bool(self._c("InjectNmtError", board, node, state))

    def inject_emergency(self, board, node, data):
        data = checks.byte_data(data, "inject_emergency data")
        if len(data) != 8:
            raise ValueError("an emergency message carries 8 bytes")
        return bool(self._c("InjectEmergency", board, node, checks.byte_buffer(data)))

    def inject_sync_group_stop(self, board, stop_state):
        return bool(self._c("InjectSyncGroupStop", board, stop_state))

    # ---- The sync group --------------------------------------------------------------------

    def sync_group_counts(self, board):
        """(cycles sent, underruns, cycles queued) of the board's sync group."""
        counts = [c_uint32() for _ in range(3)]
        if not self._c("SyncGroupCounts", board, *(ctypes.byref(c) for c in counts)):
            raise SimulatorError(f"board {board} has no network")
        return tuple(c.value for c in counts)

    def set_sync_group_room(self, board, batches):
        self._c("SetSyncGroupRoom", board, batches)

    def set_sync_group_manual(self, manual):
        self._c("SetSyncGroupManual", checks.flag(manual, "set_sync_group_manual"))

    def consume_sync_cycles(self, board, cycles):
        return self._c("ConsumeSyncCycles", board, cycles)

    def sync_group_pending(self, board):
        return self._c("SyncGroupPending", board)

    def sync_group_running(self, board):
        return bool(self._c("SyncGroupRunning", board))

    def sync_group_records(self, board, cob_id):
        """Every 8-byte record sent for cob_id since the reset, oldest first."""
        count = self._c("SyncGroupRecords", board, cob_id, None, 0)
        buffer = (c_uint8 * (8 * max(count, 1)))()
        count = min(count, self._c("SyncGroupRecords", board, cob_id, buffer, count))
        return [bytes(buffer[8 * i:8 * i + 8]) for i in range(count)]

    # ---- The simulated nodes ---------------------------------------------------------------

    def set_drive_type(self, board, node, drive_type):
        """What will stand at the node: a drive of type 0 to 4, DRIVE_ANY_TYPE, NODE_GENERIC or
        NODE_NONE; before the node is added."""
        self._done("SetDriveType", board, node, drive_type)

    def set_default_nodes(self, drive_type):
        self._done("SetDefaultNodes", drive_type)

    def power_cycle(self, board, node):
        self._done("PowerCycle", board, node)

    def inject_drive_fault(self, board, node, fault):
        self._done("InjectDriveFault", board, node, fault)

    def drive_state(self, board, node):
        state = DriveState()
        if not self._c("DriveState", board, node, ctypes.byref(state)):
            raise SimulatorError(f"no simulated drive stands at board {board} node {node}")
        return state

