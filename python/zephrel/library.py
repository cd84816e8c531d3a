"""Typed wrappers of the library's 38 exported functions.

Each method takes the C function's arguments in the header's order, under the header's names,
and returns what the function writes through its pointers. A result other than success raises
ZephrelError, which carries the code and its meaning. `raw` is the library itself with every
function's argument and result types set, for a caller that wants the result codes as they
come.
"""
from __future__ import annotations

import ctypes
import os
from collections.abc import Sequence
from typing import Any, NamedTuple, Optional, Union

from . import checks, loader, signatures
from .checks import ByteData, Flag
from .errors import ZephrelError
from .sdo_aborts import AbortControls

# Results that are no failure: the version value, and a node that the master already knew,
# registered all the same.
VERSION = 0x2015
NODE_ALREADY_ADDED = 10


class MotorStatus(NamedTuple):
    """What Zephrel_MotorStatus reports of a drive."""

    mode: int
    """The mode of operation the library last set (1 profile position, 3 profile velocity,
    4 profile torque, 6 homing, 7 interpolated position; 0 before any)."""
    ready: bool
    fault: bool
    warning: bool
    target_reached: bool
    statusword: int
    """The statusword (0x6041) as the drive last sent it."""


def _is_scalar(c_type: Any) -> bool:
    return c_type in checks.RANGES


class Library:
    """libzephrel, loaded from library_dir, else $ZEPHREL_LIBRARY_DIR, else the checkout's
    build/default/lib when the module is used from a checkout, else the system's search.

    Throughout: board is the master board (port) 0..255, node a CANopen node-ID (the library
    takes 1..127 and answers 125 for any other); positions, velocities and accelerations are the
    drive's own units (its object dictionary's position, velocity and acceleration units),
    unscaled. A failure raises ZephrelError with the function, its result code and the code's
    meaning; an argument that its C type cannot hold raises ValueError, one of another kind
    TypeError, before anything is sent.

    `with Library() as lib:` closes, at the block's end, the drives and boards the block opened
    through lib (see close()).
    """

    def __init__(self, library_dir: Union[str, os.PathLike[str], None] = None) -> None:
        self.raw: ctypes.CDLL = loader.load_zephrel(library_dir)
        for name, argument_types in signatures.EXPORTS.items():
            function = getattr(self.raw, name)
            function.argtypes = argument_types
            function.restype = signatures.RESULT_TYPE
        # What close() undoes: the boards init_master initialised and the drives add_motor
        # registered through this object, oldest first, until their own undoing.
        self._boards: list[int] = []
        self._drives: list[tuple[int, int]] = []
        # Each board's master type, and each master library's abort controls, found when an
        # SDO call first fails on it.
        self._master_types: dict[int, int] = {}
        self._abort_controls: dict[int, AbortControls] = {}

    def __enter__(self) -> Library:
        return self

    def __exit__(self, exception_type: Optional[type[BaseException]],
                 exception: Optional[BaseException], traceback: object) -> None:
        try:
            self.close()
        except ZephrelError as error:
            if exception is None:
                raise
            # The block's own exception goes on, carrying what closing met.
            if hasattr(exception, "add_note"):
                exception.add_note(f"while closing the library: {error}")

    def close(self) -> None:
        """Switches off and removes every drive that add_motor registered through this object
        and close_motor did not remove, newest first, then shuts down every board that
        init_master initialised and shutdown_master did not; what `with Library() as lib:`
        does at the block's end. Each is tried whatever the others answer.

        Raises ZephrelError: the first failure, once all were tried."""
        failures = []
        drives, self._drives = self._drives, []
        boards, self._boards = self._boards, []
        for board, node in reversed(drives):
            code = self._result("Zephrel_CloseMotor", board, node)
            if code != 0:
                failures.append(ZephrelError("Zephrel_CloseMotor", code))
        for board in reversed(boards):
            code = self._result("Zephrel_ShutdownMaster", board)
            if code != 0:
                failures.append(ZephrelError("Zephrel_ShutdownMaster", code))
        if failures:
            raise failures[0]

    @property
    def path(self) -> str:
        """The file the library was loaded from."""
        return loader.loaded_file(self.raw, "Zephrel_DLLVersion")

    def _result(self, name: str, *arguments: Any) -> int:
        """Calls the function with its scalar arguments checked and returns its result code."""
        checked = []
        for position, (c_type, value) in enumerate(zip(signatures.EXPORTS[name], arguments)):
            if _is_scalar(c_type):
                value = checks.integer(c_type, value, f"{name} argument {position + 1}")
            checked.append(value)
        result: int = getattr(self.raw, name)(*checked)
        return result

    def _call(self, name: str, *arguments: Any) -> None:
        code = self._result(name, *arguments)
        if code != 0:
            raise ZephrelError(name, code)

    def _sdo_call(self, name: str, board: int, node: int, *arguments: Any) -> None:
        """_call for an SDO transfer: a failure carries the transfer's abort code where the
        board's master library tells it."""
        code = self._result(name, board, node, *arguments)
        if code != 0:
            abort_code, text = None, None
            master_type = self._master_types.get(board)
            if master_type is not None:
                if master_type not in self._abort_controls:
                    self._abort_controls[master_type] = AbortControls(self.raw, master_type)
                abort_code, text = self._abort_controls[master_type].last_abort(board, node)
            raise ZephrelError(name, code, abort_code, text)

    # ---- Library and master ----------------------------------------------------------------

    def dll_version(self) -> int:
        """The library's version value, 0x2015 for 2.0.1.5 (Zephrel_DLLVersion, whose result is
        that value, not 0)."""
        version = ctypes.c_uint16()
        code = self._result("Zephrel_DLLVersion", ctypes.byref(version))
        if code != VERSION:
            raise ZephrelError("Zephrel_DLLVersion", code)
        return version.value

    def init_master(self, master_type: int, board: int, setting: int = 0) -> None:
        """Loads the master library of master_type (MASTER_TOLVANE 1, MASTER_NIMBRELW 3) and
        initialises board on it; setting goes to the master library as it is. A board already
        initialised stays as it is (Zephrel_InitMaster).

        Raises ZephrelError: 10000 (another master type), 20000 (the master library could not
        be loaded), 20001..20078 (an operation of it is missing), or the master library's
        result."""
        self._call("Zephrel_InitMaster", master_type, board, setting)
        self._master_types.setdefault(board, master_type)
        if board not in self._boards:
            self._boards.append(board)

    def shutdown_master(self, board: int) -> None:
        """Stops interpolated motion, then shuts board's master down (Zephrel_ShutdownMaster).

        Raises ZephrelError: 10000 (no master initialised), or the master library's result."""
        self._call("Zephrel_ShutdownMaster", board)
        self._master_types.pop(board, None)
        self._drives = [drive for drive in self._drives if drive[0] != board]
        if board in self._boards:
            self._boards.remove(board)

    # ---- Drive registration and initialisation ---------------------------------------------

    def add_motor(self, board: int, node: int, p1: int, p2: int, drive_type: int) -> int:
        """Registers the drive at node as drive_type 0..4 (Zephrel_AddMotor); p1 and p2
        (16 bits each) go to the master's AddNode as they are.

        Returns 0, or 10 when the master already knew the node (registered all the same).
        Raises ZephrelError: 125, 30000 (drive type above 4), or the master library's result."""
        code = self._result("Zephrel_AddMotor", board, node, p1, p2, drive_type)
        if code not in (0, NODE_ALREADY_ADDED):
            raise ZephrelError("Zephrel_AddMotor", code)
        if (board, node) not in self._drives:
            self._drives.append((board, node))
        return code

    def close_motor(self, board: int, node: int) -> None:
        """Switches the drive off and removes it (Zephrel_CloseMotor).

        Raises ZephrelError: 125, or the master's RemoveAndResetNode result."""
        self._call("Zephrel_CloseMotor", board, node)
        if (board, node) in self._drives:
            self._drives.remove((board, node))

    def init_motor(self, board: int, node: int, event_time: int) -> None:
        """Configures a registered drive: PDOs, callbacks, NMT start (Zephrel_InitMotor).
        event_time in ms (0 taken as 1) is the transmit PDOs' event timer, or the SYNC period
        for drive type 4.

        Raises ZephrelError: 30000 (node not registered), or the failing step's result."""
        self._call("Zephrel_InitMotor", board, node, event_time)

    # ---- Power state and status ------------------------------------------------------------

    def servo_on_off(self, board: int, node: int, on: Flag) -> None:
        """Switches the power stage on (True: towards Operation Enabled) or off
        (Zephrel_Servo_ON_OFF).

        Raises ZephrelError: 101 (controlword download failed), 35, 125, 30000."""
        self._call("Zephrel_Servo_ON_OFF", board, node,
                   checks.flag(on, "Zephrel_Servo_ON_OFF on"))

    def is_servo_on(self, board: int, node: int) -> bool:
        """Whether the drive reports Operation Enabled (Zephrel_IsServoON).

        Raises ZephrelError: 35, 117 (PDO read failed), 124 (drive not initialised, or an NMT
        error since), 125, 30000."""
        on = ctypes.c_uint8()
        self._call("Zephrel_IsServoON", board, node, ctypes.byref(on))
        return bool(on.value)

    def motor_status(self, board: int, node: int) -> MotorStatus:
        """The drive's mode, status bits and statusword (Zephrel_MotorStatus).

        Raises ZephrelError: 35, 117, 124, 125, 30000."""
        values = [ctypes.c_uint8() for _ in range(5)]
        statusword = ctypes.c_uint16()
        self._call("Zephrel_MotorStatus", board, node, *(ctypes.byref(v) for v in values),
                   ctypes.byref(statusword))
        mode, ready, fault, warning, reached = (v.value for v in values)
        return MotorStatus(mode, bool(ready), bool(fault), bool(warning), bool(reached),
                           statusword.value)

    def _read(self, name: str, c_type: Any, board: int, node: int) -> int:
        value = c_type()
        self._call(name, board, node, ctypes.byref(value))
        result: int = value.value
        return result

    def servo_do_status(self, board: int, node: int) -> int:
        """The digital output state of a drive of type 1, 16 bits (Zephrel_ServoDOStatus).

        Raises ZephrelError: 35, 117, 124, 125, 30000."""
        return self._read("Zephrel_ServoDOStatus", ctypes.c_uint32, board, node)

    def get_servo_alarm(self, board: int, node: int) -> int:
        """The drive's current alarm code, 0 for none (Zephrel_GetServoAlarm).

        Raises ZephrelError: 35, 117, 124, 125, 30000, or the SDO upload's result for drive
        types 2 and 4."""
        return self._read("Zephrel_GetServoAlarm", ctypes.c_uint32, board, node)

    def pp_current_position(self, board: int, node: int) -> int:
        """The position actual value (0x6064), in position units (Zephrel_PP_CurrentPosition).

        Raises ZephrelError: 35, 117, 124, 125."""
        return self._read("Zephrel_PP_CurrentPosition", ctypes.c_int32, board, node)

    def pv_current_velocity(self, board: int, node: int) -> int:
        """The velocity actual value (0x606C), in velocity units (Zephrel_PV_CurrentVelocity).

        Raises ZephrelError: 35, 117, 124, 125."""
        return self._read("Zephrel_PV_CurrentVelocity", ctypes.c_int32, board, node)

    def pt_current_torque(self, board: int, node: int) -> int:
        """The torque actual value (0x6077, per thousand of rated torque) as the library reports
        it: 16 bits zero-extended, so that a negative torque reads 65536 more
        (Zephrel_PT_CurrentTorque).

        Raises ZephrelError: 35, 117, 124, 125."""
        return self._read("Zephrel_PT_CurrentTorque", ctypes.c_uint32, board, node)

    # ---- Drive auxiliaries -----------------------------------------------------------------

    def torque_limit(self, board: int, node: int, limit: int) -> None:
        """Switches the torque limit off (limit 0) or on with limit (the drive's parameter
        0x210C); leaves the drive switched off (Zephrel_TorqueLimit).

        Raises ZephrelError: 109 (limit parameter upload failed), 35, 125, or a failing
        download's or the switch-off's result."""
        self._call("Zephrel_TorqueLimit", board, node, limit)

    def clear_pulse(self, board: int, node: int, position: int) -> None:
        """Makes the drive's actual position equal to position, in position units (homing
        method 35); leaves the drive on, in homing mode (Zephrel_ClearPulse).

        Raises ZephrelError: 101 (homing start not taken), 103, 106, 35, 125."""
        self._call("Zephrel_ClearPulse", board, node, position)

    def set_keypad(self, board: int, node: int, group: int, number: int, length: int,
                   value: int) -> None:
        """Writes the low length bytes (at most 4) of value to keypad parameter group 0..14,
        number 0..254: object 0x2000 + 0x100 * group + number (Zephrel_SetKeypad).

        Raises ZephrelError: 121 (group), 122 (number), 123 (length), 125, or the download's
        result."""
        self._call("Zephrel_SetKeypad", board, node, group, number, length, value)

    def get_keypad(self, board: int, node: int, group: int, number: int) -> tuple[int, int]:
        """(length in bytes, value) of keypad parameter group, number (Zephrel_GetKeypad).

        Raises ZephrelError: 35, 119 (upload failed), 121, 122, 125."""
        length = ctypes.c_uint8()
        value = ctypes.c_uint32()
        self._call("Zephrel_GetKeypad", board, node, group, number, ctypes.byref(length),
                   ctypes.byref(value))
        return length.value, value.value

    def sdo_read_data(self, board: int, node: int, index: int, subindex: int) -> bytes:
        """The bytes (at most 8, little-endian) of object index:subindex that an SDO upload
        brought (Zephrel_SDOReadData).

        Raises ZephrelError: 35, 119 (upload failed), 125; with the abort code (abort_code)
        where the master library tells it."""
        length = ctypes.c_uint32()
        data = (ctypes.c_uint8 * 8)()
        self._sdo_call("Zephrel_SDOReadData", board, node, index, subindex,
                       ctypes.byref(length), data)
        return bytes(data[:min(length.value, len(data))])

    def sdo_write_data(self, board: int, node: int, index: int, subindex: int,
                       data: ByteData) -> None:
        """SDO download of data (bytes, bytearray or memoryview, at most 255 bytes, in CANopen
        order: little-endian) to object index:subindex (Zephrel_SDOWriteData). An integer's
        bytes: value.to_bytes(size, "little"), e.g. (0x000F).to_bytes(2, "little").

        Raises ZephrelError: 125, or the master library's result as it is (35 included); with
        the abort code (abort_code) where the master library tells it."""
        data = checks.byte_data(data, "Zephrel_SDOWriteData data")
        checks.integer(ctypes.c_uint8, len(data), "Zephrel_SDOWriteData length")
        self._sdo_call("Zephrel_SDOWriteData", board, node, index, subindex, len(data),
                       checks.byte_buffer(data))

    # ---- Drive reset -----------------------------------------------------------------------

    def servo_reset(self, board: int, node: int, hard: Flag) -> None:
        """Clears a drive fault (Zephrel_Servo_Reset). False: the fault-reset controlword, and
        switched on again if the drive was on; True: NMT reset node and a new initialisation.

        Raises ZephrelError: 101, 35, 125, or InitMotor's result."""
        self._call("Zephrel_Servo_Reset", board, node,
                   checks.flag(hard, "Zephrel_Servo_Reset hard"))

    def reset_alarm(self, board: int, node: int) -> None:
        """Clears the manufacturer alarm of drive types 1, 3 and 4 (Zephrel_ResetAlarm).

        Raises ZephrelError: 118 (alarm clear download failed), 35, 125, 30000."""
        self._call("Zephrel_ResetAlarm", board, node)

    # ---- Single-axis motion ----------------------------------------------------------------

    def pp_motion_move(self, board: int, node: int, immediate: Flag, absolute: Flag,
                       target: int, acceleration: int, velocity: int,
                       deceleration: int) -> None:
        """Starts a profile position move and returns once the drive has the set-point
        (Zephrel_PP_MotionMove); motor_status().target_reached tells when it has arrived.

        immediate: True takes the set-point at once, False after the move under way.
        absolute: True moves to target, False by target (relative), in position units.
        acceleration, deceleration: acceleration units; velocity: velocity units.

        Raises ZephrelError: 101, 103, 106, 108, 112, 114 (the controlword's, the mode's, the
        target's, the velocity's, the acceleration's or the deceleration's download failed), 35,
        125, 30000, or the switch-on's or switch-off's result."""
        self._call("Zephrel_PP_MotionMove", board, node,
                   checks.flag(immediate, "Zephrel_PP_MotionMove immediate"),
                   checks.flag(absolute, "Zephrel_PP_MotionMove absolute"), target, acceleration,
                   velocity, deceleration)

    def pp_jog_move(self, board: int, node: int, distance: int, acceleration: int,
                    velocity: int, deceleration: int) -> None:
        """A relative profile position move by distance (position units), queued after the
        move under way (Zephrel_PP_JOGMove). Units and errors as pp_motion_move."""
        self._call("Zephrel_PP_JOGMove", board, node, distance, acceleration, velocity,
                   deceleration)

    def pp_set_velocity(self, board: int, node: int, acceleration: int, velocity: int,
                        deceleration: int) -> None:
        """Changes the profile of the profile position move under way (Zephrel_PP_SetVelocity).

        Raises ZephrelError: 101, 104 (drive not in profile position mode), 106, 108, 112, 114,
        35, 125, or motor_status's failures."""
        self._call("Zephrel_PP_SetVelocity", board, node, acceleration, velocity, deceleration)

    def pv_motion_move(self, board: int, node: int, acceleration: int, velocity: int,
                       deceleration: int) -> None:
        """Runs the drive at velocity (velocity units, its sign the direction) in profile
        velocity mode until another command (Zephrel_PV_MotionMove).

        Raises ZephrelError: 103, 108, 112, 114, 35, 125, 30000, or the switch-on's result."""
        self._call("Zephrel_PV_MotionMove", board, node, acceleration, velocity, deceleration)

    def pv_jog_move(self, board: int, node: int, acceleration: int, velocity: int,
                    deceleration: int) -> None:
        """As pv_motion_move (Zephrel_PV_JOGMove)."""
        self._call("Zephrel_PV_JOGMove", board, node, acceleration, velocity, deceleration)

    def pt_motion_move(self, board: int, node: int, torque_slope: int, torque: int) -> None:
        """Runs the drive at torque (-32768..32767, per thousand of rated torque) reached with
        torque_slope (per thousand of rated torque per second), in profile torque mode
        (Zephrel_PT_MotionMove).

        Raises ZephrelError: 103, 110 (target torque download failed), 115 (torque slope), 35,
        125, 30000, or the switch-on's result."""
        self._call("Zephrel_PT_MotionMove", board, node, torque_slope, torque)

    def hm_home_move(self, board: int, node: int, method: int, switch_speed: int,
                     zero_speed: int, acceleration: int) -> None:
        """Starts the drive's homing method (a CiA 402 method number) with the speeds of the
        search for the switch and for zero (velocity units) and acceleration; returns once it
        has started, the statusword tells when it is done (Zephrel_HM_HomeMove).

        Raises ZephrelError: 101 (homing start not taken), 103, 108, 117, 119, 35, 125,
        30000."""
        self._call("Zephrel_HM_HomeMove", board, node, method, switch_speed, zero_speed,
                   acceleration)

    def motion_stop(self, board: int, node: int, deceleration: int) -> None:
        """Quick stop with deceleration (acceleration units); a drive of type 4 gets Disable
        Voltage, then enabled again (Zephrel_MotionStop).

        Raises ZephrelError: 101, 35, 125."""
        self._call("Zephrel_MotionStop", board, node, deceleration)

    # ---- Synchronised motion ---------------------------------------------------------------

    def sync_initial(self, board: int, node: int) -> None:
        """Prepares one drive for synchronised moves (Zephrel_SYNCInitial).

        Raises ZephrelError: 103, 35, 30000, or the master library's result."""
        self._call("Zephrel_SYNCInitial", board, node)

    def sync_move(self, board: int, nodes: Sequence[int], targets: Sequence[int],
                  accelerations: Sequence[int], velocities: Sequence[int],
                  decelerations: Sequence[int], absolute: Flag) -> None:
        """Moves the axes of nodes (at most 127), each to its entry of targets with its own
        profile, so that they start at one SYNC message (Zephrel_SYNCMove). Every list holds
        one entry per node, in the nodes' order; absolute: True for positions, False for
        distances.

        Raises ValueError for lists of other lengths than nodes. Raises ZephrelError: 101, 108,
        112, 114, 35, 125, 126, 30000, or the master library's result."""
        count = _count("Zephrel_SYNCMove", nodes, targets=targets, accelerations=accelerations,
                       velocities=velocities, decelerations=decelerations)
        self._call("Zephrel_SYNCMove", board, count, _nodes(nodes),
                   checks.array(ctypes.c_int32, targets, "targets"),
                   checks.array(ctypes.c_uint32, accelerations, "accelerations"),
                   checks.array(ctypes.c_uint32, velocities, "velocities"),
                   checks.array(ctypes.c_uint32, decelerations, "decelerations"),
                   checks.flag(absolute, "Zephrel_SYNCMove absolute"))

    def sync_move_ex(self, board: int, nodes: Sequence[int], targets: Sequence[int],
                     acceleration: int, velocity: int, deceleration: int,
                     absolute: Flag) -> None:
        """As sync_move with one profile, the velocity shared out in proportion to the
        distances so that the axes arrive together (Zephrel_SYNCMove_Ex).

        Raises ValueError for targets of another length than nodes. Raises ZephrelError: those
        of sync_move, or the position readout's failure (35, 117, 124)."""
        count = _count("Zephrel_SYNCMove_Ex", nodes, targets=targets)
        self._call("Zephrel_SYNCMove_Ex", board, count, _nodes(nodes),
                   checks.array(ctypes.c_int32, targets, "targets"), acceleration, velocity,
                   deceleration, checks.flag(absolute, "Zephrel_SYNCMove_Ex absolute"))

    def sync_stop(self, board: int, nodes: Sequence[int]) -> None:
        """Stops a group started by sync_move with the accelerations and decelerations last
        given for its list positions (Zephrel_SYNCStop).

        Raises ZephrelError: those of sync_move."""
        count = _count("Zephrel_SYNCStop", nodes)
        self._call("Zephrel_SYNCStop", board, count, _nodes(nodes))

    # ---- Interpolated motion ---------------------------------------------------------------

    def ip_initial(self, board: int, node: int) -> None:
        """Prepares one drive for interpolated position mode, 5 ms cycle (Zephrel_IPInitial).

        Raises ZephrelError: 103, 35, 125, 30000, or the master library's result."""
        self._call("Zephrel_IPInitial", board, node)

    def ip_line_move(self, board: int, nodes: Sequence[int], targets: Sequence[int],
                     target_modes: Sequence[Flag], speed: int, acceleration_time: int,
                     deceleration_time: int, reserved: int = 0) -> None:
        """Queues a straight line of the axes of nodes (1 to 32) to targets (position units),
        each a position where its target mode is True, else a distance; speed in position units
        per second shared out by distance, the acceleration and deceleration times in ms
        (Zephrel_IP_LineMove). Commands naming the same board and nodes follow each other
        without a gap.

        Raises ValueError for lists of other lengths than nodes. Raises ZephrelError: 34 (queue
        full), 125, 126 (axis count 0 or above 32, or another stream)."""
        count = _count("Zephrel_IP_LineMove", nodes, targets=targets, target_modes=target_modes)
        self._call("Zephrel_IP_LineMove", board, count, _nodes(nodes),
                   checks.array(ctypes.c_int32, targets, "targets"),
                   checks.flag_array(target_modes, "target_modes"), speed,
                   acceleration_time, deceleration_time, reserved)

    def ip_path_move(self, board: int, nodes: Sequence[int], point_modes: Sequence[Flag],
                     points: Sequence[Sequence[int]], reserved: int = 0) -> None:
        """Queues a path: points holds one sequence of points (position units) per axis, all
        of one length, one point per 5 ms cycle; an axis' points are positions where its point
        mode is True, else changes of the set-point (Zephrel_IP_PathMove).

        Raises ValueError for lists of other lengths than nodes or axes of other lengths than
        the first. Raises ZephrelError: 34, 125, 126 (as ip_line_move, or points that cannot be
        held)."""
        count = _count("Zephrel_IP_PathMove", nodes, point_modes=point_modes, points=points)
        for axis, axis_points in enumerate(points):
            checks.sequence(axis_points, f"Zephrel_IP_PathMove points[{axis}]")
        point_count = len(points[0]) if points else 0
        if any(len(axis) != point_count for axis in points):
            raise ValueError("Zephrel_IP_PathMove: every axis needs as many points as the first")
        flat = [point for axis in points for point in axis]
        self._call("Zephrel_IP_PathMove", board, count, _nodes(nodes),
                   checks.flag_array(point_modes, "point_modes"), point_count,
                   checks.array(ctypes.c_int32, flat, "points"), reserved)

    def ip_stop(self, board: int, stop_time: int) -> None:
        """Stops streaming and discards the queued commands; the sync group is cleared 500 ms
        later. stop_time (ms) is kept but does not shape the motion (Zephrel_IP_Stop).

        Raises ZephrelError only for a result other than the library's 0."""
        self._call("Zephrel_IP_Stop", board, stop_time)


def _count(function: str, nodes: object, **lists: object) -> int:
    """The number of axes, which every list of a multi-axis call must match."""
    axes = checks.sequence(nodes, f"{function} nodes")
    for name, values in lists.items():
        if len(checks.sequence(values, f"{function} {name}")) != len(axes):
            raise ValueError(f"{function}: {len(axes)} nodes but {len(values)} {name}")
    return checks.integer(ctypes.c_uint8, len(axes), f"{function} count")


def _nodes(nodes: Sequence[int]) -> ctypes.Array[ctypes.c_uint8]:
    return checks.array(ctypes.c_uint8, nodes, "nodes")
