"""Typed wrappers of the library's 38 exported functions.

Each method takes the C function's arguments in the header's order, under the header's names,
and returns what the function writes through its pointers. A result other than success raises
ZephrelError, which carries the code and its meaning. `raw` is the library itself with every
function's argument and result types set, for a caller that wants the result codes as they
come.
"""
import ctypes
from collections import namedtuple

from . import checks, loader, signatures
from .errors import ZephrelError

# Results that are no failure: the version value, and a node that the master already knew,
# registered all the same.
VERSION = 0x2015
NODE_ALREADY_ADDED = 10

MotorStatus = namedtuple("MotorStatus", "mode ready fault warning target_reached statusword")


def _is_scalar(c_type):
    return c_type in checks.RANGES


class Library:
    """libzephrel, loaded from library_dir, $ZEPHREL_LIBRARY_DIR or the system's search."""

    def __init__(self, library_dir=None):
        self.raw = loader.load_zephrel(library_dir)
        for name, argument_types in signatures.EXPORTS.items():
            function = getattr(self.raw, name)
            function.argtypes = argument_types
            function.restype = signatures.RESULT_TYPE

    @property
    def path(self):
        """The file the library was loaded from."""
        return loader.loaded_file(self.raw, "Zephrel_DLLVersion")

    def _result(self, name, *arguments):
        """Calls the function with its scalar arguments checked and returns its result code."""
        checked = []
        for position, (c_type, value) in enumerate(zip(signatures.EXPORTS[name], arguments)):
            if _is_scalar(c_type):
                value = checks.integer(c_type, value, f"{name} argument {position + 1}")
            checked.append(value)
        return getattr(self.raw, name)(*checked)

    def _call(self, name, *arguments):
        code = self._result(name, *arguments)
        if code != 0:
            raise ZephrelError(name, code)

    # ---- Library and master ----------------------------------------------------------------

    def dll_version(self):
        """The version value 0x2015 (2.0.1.5): the function's result, not a failure."""
        version = ctypes.c_uint16()
        code = self._result("Zephrel_DLLVersion", ctypes.byref(version))
        if code != VERSION:
            raise ZephrelError("Zephrel_DLLVersion", code)
        return version.value

    def init_master(self, master_type, board, setting=0):
        self._call("Zephrel_InitMaster", master_type, board, setting)

    def shutdown_master(self, board):
        self._call("Zephrel_ShutdownMaster", board)

    # ---- Drive registration and initialisation ---------------------------------------------

    def add_motor(self, board, node, p1, p2, drive_type):
        """Returns 0, or 10 when the master already knew the node (it is registered all the
        same)."""
        code = self._result("Zephrel_AddMotor", board, node, p1, p2, drive_type)
        if code not in (0, NODE_ALREADY_ADDED):
            raise ZephrelError("Zephrel_AddMotor", code)
        return code

    def close_motor(self, board, node):
        self._call("Zephrel_CloseMotor", board, node)

    def init_motor(self, board, node, event_time):
        self._call("Zephrel_InitMotor", board, node, event_time)

    # ---- Power state and status ------------------------------------------------------------

    def servo_on_off(self, board, node, on):
        self._call("Zephrel_Servo_ON_OFF", board, node,
                   checks.flag(on, "Zephrel_Servo_ON_OFF on"))

    def is_servo_on(self, board, node):
        on = ctypes.c_uint8()
        self._call("Zephrel_IsServoON", board, node, ctypes.byref(on))
        return bool(on.value)

    def motor_status(self, board, node):
        values = [ctypes.c_uint8() for _ in range(5)]
        statusword = ctypes.c_uint16()
        self._call("Zephrel_MotorStatus", board, node, *(ctypes.byref(v) for v in values),
                   ctypes.byref(statusword))
        mode, ready, fault, warning, reached = (v.value for v in values)
        return MotorStatus(mode, bool(ready), bool(fault), bool(warning), bool(reached),
                           statusword.value)

    def _read(self, name, c_type, board, node):
        value = c_type()
        self._call(name, board, node, ctypes.byref(value))
        return value.value

    def servo_do_status(self, board, node):
        return self._read("Zephrel_ServoDOStatus", ctypes.c_uint32, board, node)

    def get_servo_alarm(self, board, node):
        return self._read("Zephrel_GetServoAlarm", ctypes.c_uint32, board, node)

    def pp_current_position(self, board, node):
        return self._read("Zephrel_PP_CurrentPosition", ctypes.c_int32, board, node)

    def pv_current_velocity(self, board, node):
        return self._read("Zephrel_PV_CurrentVelocity", ctypes.c_int32, board, node)

    def pt_current_torque(self, board, node):
        """The torque actual value as the library reports it: 16 bits zero-extended (a
        negative torque reads 65536 less)."""
        return self._read("Zephrel_PT_CurrentTorque", ctypes.c_uint32, board, node)

    # ---- Drive auxiliaries -----------------------------------------------------------------

    def torque_limit(self, board, node, limit):
        self._call("Zephrel_TorqueLimit", board, node, limit)

    def clear_pulse(self, board, node, position):
        self._call("Zephrel_ClearPulse", board, node, position)

    def set_keypad(self, board, node, group, number, length, value):
        self._call("Zephrel_SetKeypad", board, node, group, number, length, value)

    def get_keypad(self, board, node, group, number):
        """(length, value) of the keypad parameter."""
        length = ctypes.c_uint8()
        value = ctypes.c_uint32()
        self._call("Zephrel_GetKeypad", board, node, group, number, ctypes.byref(length),
                   ctypes.byref(value))
        return length.value, value.value

    def sdo_read_data(self, board, node, index, subindex):
        """The bytes of the object that the SDO upload brought (at most 8)."""
        length = ctypes.c_uint32()
        data = (ctypes.c_uint8 * 8)()
        self._call("Zephrel_SDOReadData", board, node, index, subindex, ctypes.byref(length),
                   data)
        return bytes(data[:min(length.value, len(data))])

    def sdo_write_data(self, board, node, index, subindex, data):
        """SDO download of the bytes of data (at most 255)."""
        data = checks.byte_data(data, "Zephrel_SDOWriteData data")
        checks.integer(ctypes.c_uint8, len(data), "Zephrel_SDOWriteData length")
        self._call("Zephrel_SDOWriteData", board, node, index, subindex, len(data),
                   checks.byte_buffer(data))

    # ---- Drive reset -----------------------------------------------------------------------

    def servo_reset(self, board, node, hard):
        self._call("Zephrel_Servo_Reset", board, node,
                   checks.flag(hard, "Zephrel_Servo_Reset hard"))

    def reset_alarm(self, board, node):
        self._call("Zephrel_ResetAlarm", board, node)

    # ---- Single-axis motion ----------------------------------------------------------------

    def pp_motion_move(self, board, node, immediate, absolute, target, acceleration, velocity,
                       deceleration):
        self._call("Zephrel_PP_MotionMove", board, node,
                   checks.flag(immediate, "Zephrel_PP_MotionMove immediate"),
                   checks.flag(absolute, "Zephrel_PP_MotionMove absolute"), target, acceleration,
                   velocity, deceleration)

    def pp_jog_move(self, board, node, distance, acceleration, velocity, deceleration):
        self._call("Zephrel_PP_JOGMove", board, node, distance, acceleration, velocity,
                   deceleration)

    def pp_set_velocity(self, board, node, acceleration, velocity, deceleration):
        self._call("Zephrel_PP_SetVelocity", board, node, acceleration, velocity, deceleration)

    def pv_motion_move(self, board, node, acceleration, velocity, deceleration):
        self._call("Zephrel_PV_MotionMove", board, node, acceleration, velocity, deceleration)

    def pv_jog_move(self, board, node, acceleration, velocity, deceleration):
        self._call("Zephrel_PV_JOGMove", board, node, acceleration, velocity, deceleration)

    def pt_motion_move(self, board, node, torque_slope, torque):
        self._call("Zephrel_PT_MotionMove", board, node, torque_slope, torque)

    def hm_home_move(self, board, node, method, switch_speed, zero_speed, acceleration):
        self._call("Zephrel_HM_HomeMove", board, node, method, switch_speed, zero_speed,
                   acceleration)

    def motion_stop(self, board, node, deceleration):
        self._call("Zephrel_MotionStop", board, node, deceleration)

    # ---- Synchronised motion ---------------------------------------------------------------

    def sync_initial(self, board, node):
        self._call("Zephrel_SYNCInitial", board, node)

    def sync_move(self, board, nodes, targets, accelerations, velocities, decelerations,
                  absolute):
        """Moves the axes of nodes, each to its entry of targets with its own profile."""
        count = _count("Zephrel_SYNCMove", nodes, targets=targets, accelerations=accelerations,
                       velocities=velocities, decelerations=decelerations)
        self._call("Zephrel_SYNCMove", board, count, _nodes(nodes),
                   checks.array(ctypes.c_int32, targets, "targets"),
                   checks.array(ctypes.c_uint32, accelerations, "accelerations"),
                   checks.array(ctypes.c_uint32, velocities, "velocities"),
                   checks.array(ctypes.c_uint32, decelerations, "decelerations"),
                   checks.flag(absolute, "Zephrel_SYNCMove absolute"))

    def sync_move_ex(self, board, nodes, targets, acceleration, velocity, deceleration,
                     absolute):
        count = _count("Zephrel_SYNCMove_Ex", nodes, targets=targets)
        self._call("Zephrel_SYNCMove_Ex", board, count, _nodes(nodes),
                   checks.array(ctypes.c_int32, targets, "targets"), acceleration, velocity,
                   deceleration, checks.flag(absolute, "Zephrel_SYNCMove_Ex absolute"))

    def sync_stop(self, board, nodes):
        count = _count("Zephrel_SYNCStop", nodes)
        self._call("Zephrel_SYNCStop", board, count, _nodes(nodes))

    # ---- Interpolated motion ---------------------------------------------------------------

    def ip_initial(self, board, node):
        self._call("Zephrel_IPInitial", board, node)

    def ip_line_move(self, board, nodes, targets, target_modes, speed, acceleration_time,
                     deceleration_time, reserved=0):
        """Queues a line to targets (a distance per axis where its target mode is 0, else an
        absolute position)."""
        count = _count("Zephrel_IP_LineMove", nodes, targets=targets, target_modes=target_modes)
        self._call("Zephrel_IP_LineMove", board, count, _nodes(nodes),
                   checks.array(ctypes.c_int32, targets, "targets"),
                   checks.flag_array(target_modes, "target_modes"), speed,
                   acceleration_time, deceleration_time, reserved)

    def ip_path_move(self, board, nodes, point_modes, points, reserved=0):
        """Queues a path: points holds one sequence of points per axis, all of one length,
        one point per 5 ms cycle."""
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

    def ip_stop(self, board, stop_time):
        self._call("Zephrel_IP_Stop", board, stop_time)


def _count(function, nodes, **lists):
    """The number of axes, which every list of a multi-axis call must match."""
    checks.sequence(nodes, f"{function} nodes")
    for name, values in lists.items():
        checks.sequence(values, f"{function} {name}")
        if len(values) != len(nodes):
            raise ValueError(f"{function}: {len(nodes)} nodes but {len(values)} {name}")
    return checks.integer(ctypes.c_uint8, len(nodes), f"{function} count")


def _nodes(nodes):
    return checks.array(ctypes.c_uint8, nodes, "nodes")
