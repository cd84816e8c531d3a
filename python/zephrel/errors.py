"""The exception a wrapper raises when a function of the library reports a failure."""
from __future__ import annotations

from typing import Optional

from . import result_codes


class ZephrelError(Exception):
    """A result code other than success, with the function that returned it and its meaning:
    `function` ("Zephrel_PP_MotionMove"), `code` (125) and `meaning` ("node number 0, or above
    127", from the table of result codes). A failed SDO call carries `abort_code`, the code
    its transfer was aborted with (0x06020000; 0 when it was not aborted), where the master
    library tells it, else None; the message names it with its CiA 301 text."""

    def __init__(self, function: str, code: int, abort_code: Optional[int] = None,
                 abort_text: Optional[str] = None) -> None:
        self.function = function
        self.code = code
        self.meaning = result_codes.meaning(code)
        self.abort_code = abort_code
        message = f"{function}: result {code} ({self.meaning})"
        if abort_code:
            message += f"; SDO abort 0x{abort_code:08X}"
            if abort_text:
                message += f" ({abort_text})"
        super().__init__(message)


class SimulatorError(Exception):
    """A control of the simulated network that did nothing: it named no node, drive or value
    that it could act on."""
