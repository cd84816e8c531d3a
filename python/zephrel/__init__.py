"""Zephrel from Python: the motion library for CiA 402 servo drives on CANopen, through ctypes.

    import zephrel
    lib = zephrel.Library()            # libzephrel from $ZEPHREL_LIBRARY_DIR or the system
    sim = zephrel.Simulator(lib)       # the simulated network of the NimbrelW master library
    sim.set_drive_type(0, 1, 1)
    lib.init_master(zephrel.MASTER_NIMBRELW, 0)
    lib.add_motor(0, 1, 0, 0, 1)
    lib.init_motor(0, 1, 10)
    lib.servo_on_off(0, 1, True)
    lib.pp_motion_move(0, 1, True, True, 20000, 50000, 20000, 50000)

A result other than success raises ZephrelError with its code and meaning.
"""
from .errors import SimulatorError, ZephrelError
from .library import VERSION, Library, MotorStatus
from .loader import LIBRARY_DIR_VARIABLE, MASTER_NIMBRELW, MASTER_TOLVANE, LibraryNotFound
from .result_codes import meaning
from .sim import (DRIVE_ANY_TYPE, DRIVE_FAULT_FOLLOWING_ERROR, DRIVE_FAULT_OVER_CURRENT,
                  NODE_GENERIC, NODE_NONE, DriveState, Simulator)

__all__ = ["DRIVE_ANY_TYPE", "DRIVE_FAULT_FOLLOWING_ERROR", "DRIVE_FAULT_OVER_CURRENT",
           "DriveState", "LIBRARY_DIR_VARIABLE", "Library", "LibraryNotFound", "MASTER_NIMBRELW",
           "MASTER_TOLVANE", "MotorStatus", "NODE_GENERIC", "NODE_NONE", "SimulatorError",
           "Simulator", "VERSION", "ZephrelError", "meaning"]
