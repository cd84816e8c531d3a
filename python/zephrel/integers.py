"""Range checks for the integers handed to C: ctypes cuts a value that does not fit its C type
down to the low bits without a word, so that node 257 would quietly address node 1."""
import ctypes

RANGES = {}
for _type in (ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32):
    RANGES[_type] = (0, (1 << (8 * ctypes.sizeof(_type))) - 1)
for _type in (ctypes.c_int8, ctypes.c_int16, ctypes.c_int32):
    _bits = 8 * ctypes.sizeof(_type)
    RANGES[_type] = (-(1 << (_bits - 1)), (1 << (_bits - 1)) - 1)


def checked(c_type, value, what):
    """value as an int that fits c_type, or ValueError (TypeError for a value that is no
    integer)."""
    if isinstance(value, bool):
        value = int(value)
    if not isinstance(value, int):
        raise TypeError(f"{what}: an integer is needed, not {type(value).__name__}")
    low, high = RANGES[c_type]
    if not low <= value <= high:
        raise ValueError(f"{what}: {value} is outside {low}..{high}")
    return value


def array(c_type, values, what):
    """A C array of c_type holding values, each checked."""
    values = [checked(c_type, value, f"{what}[{i}]") for i, value in enumerate(values)]
    return (c_type * len(values))(*values)
