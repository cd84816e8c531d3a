"""A Library used as a context manager closes, at the block's end, what the block opened
through it: the drives it added, newest first, then the boards it initialised."""
import pytest

import zephrel

BOARD = 0
CLOSING = ("RemoveAndResetNode", "ShutdownMaster")


def closing_calls(sim):
    return [call for call in sim.calls() if call.startswith(CLOSING)]


def test_the_end_of_the_block_closes_the_drives_and_boards_still_open(library_dir, sim,
                                                                      quiet_board):
    with zephrel.Library(library_dir) as lib:
        lib.init_master(zephrel.MASTER_NIMBRELW, BOARD)
        for node in (5, 6, 7):
            lib.add_motor(BOARD, node, 0, 0, 1)
        lib.close_motor(BOARD, 6)
        sim.clear_calls()
    assert closing_calls(sim) == ["RemoveAndResetNode(0, 7, 1) = 0",
                                  "RemoveAndResetNode(0, 5, 1) = 0", "ShutdownMaster(0) = 0"]
    with zephrel.Library(library_dir) as lib:
        lib.init_master(zephrel.MASTER_NIMBRELW, BOARD)
        lib.add_motor(BOARD, 5, 0, 0, 1)
        lib.shutdown_master(BOARD)
        sim.clear_calls()
    assert closing_calls(sim) == []


# A failure while closing is raised after a block that went well, and noted on the exception
# of one that did not; everything is closed either way.
@pytest.mark.parametrize("block_error, raised", [
    (None, zephrel.ZephrelError),
    (RuntimeError("the block failed"), RuntimeError),
])
def test_everything_is_closed_whatever_fails(library_dir, sim, quiet_board, block_error,
                                             raised):
    with pytest.raises(raised) as caught:
        with zephrel.Library(library_dir) as lib:
            lib.init_master(zephrel.MASTER_NIMBRELW, BOARD)
            lib.add_motor(BOARD, 5, 0, 0, 1)
            lib.add_motor(BOARD, 6, 0, 0, 1)
            sim.clear_calls()
            sim.script("RemoveAndResetNode", 0, 7)
            if block_error:
                raise block_error
    assert closing_calls(sim) == ["RemoveAndResetNode(0, 6, 1) = 7",
                                  "RemoveAndResetNode(0, 5, 1) = 7", "ShutdownMaster(0) = 0"]
    if block_error:
        assert caught.value.__notes__ == [
            "while closing the library: Zephrel_CloseMotor: result 7 (a result of the master "
            "library, passed through unchanged)"]
    else:
        assert (caught.value.function, caught.value.code) == ("Zephrel_CloseMotor", 7)
