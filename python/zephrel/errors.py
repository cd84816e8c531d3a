"""The exception a wrapper raises when a function of the library reports a failure."""
from __future__ import annotations

from . import result_codes


class ZephrelError(Exception):
    """A result code other than success, with the function that returned it and its meaning:
    `function` ("Zephrel_PP_MotionMove"), `code` (125) and `meaning` ("node number 0, or above
    127", from the table of result codes)."""

    def __init__(self, function: str, code: int) -> None:
        self.function = function
        self.code = code
        self.meaning = result_codes.meaning(code)
        super().__init__(f"{function}: result {code} ({self.meaning})")


class SimulatorError(Exception):
    """A control of the simulated network that did nothing: it named no node, drive or value
    that it could act on."""
