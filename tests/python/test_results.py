"""Results become exceptions with the code and its meaning from the table; arguments that C
could not hold never reach the library."""
import pytest

import zephrel
from zephrel import result_codes

BOARD = 0


@pytest.mark.parametrize("code, meaning", [
    (0, "success"),
    (125, "node number 0, or above 127"),
    (20000, "the master library file could not be loaded"),
    (20001, "an operation of the master library was not found (the position in the look-up order)"),
    (20078, "an operation of the master library was not found (the position in the look-up order)"),
    (26, "master library: the node did not answer within the SDO time-out"),
    (35, "a result of the master library, passed through unchanged"),
    (20079, "a result of the master library, passed through unchanged"),
])
def test_meanings_come_from_the_table_its_ranges_included(code, meaning):
    assert zephrel.meaning(code) == meaning


def test_the_table_is_read_from_the_file_the_module_ships_with():
    rows = result_codes.read_table(result_codes._table_path())
    assert (30000, 30000, "drive type not handled by the function") in rows
    assert (20001, 20078, zephrel.meaning(20040)) in rows


def test_the_version_is_the_result_of_dll_version_not_a_failure(lib):
    assert lib.dll_version() == zephrel.VERSION == 0x2015


def test_a_failure_raises_with_its_function_code_and_meaning(lib, quiet_board):
    quiet_board.start()
    with pytest.raises(zephrel.ZephrelError) as raised:
        lib.pp_motion_move(BOARD, 0, True, True, 1000, 1, 1, 1)
    error = raised.value
    assert (error.function, error.code) == ("Zephrel_PP_MotionMove", 125)
    assert error.meaning == "node number 0, or above 127"
    assert str(error) == "Zephrel_PP_MotionMove: result 125 (node number 0, or above 127)"


def test_another_master_type_raises_10000(lib, quiet_board):
    with pytest.raises(zephrel.ZephrelError) as raised:
        lib.init_master(2, BOARD)
    assert raised.value.code == 10000
    assert raised.value.meaning == "no master type set, or a master type other than 1 and 3"


def test_a_master_result_passed_through_carries_the_master_meaning(lib, sim, quiet_board):
    quiet_board.start()
    lib.add_motor(BOARD, 5, 0, 0, 1)
    sim.script("SDOWriteData", 0, 26)
    with pytest.raises(zephrel.ZephrelError) as raised:
        lib.sdo_write_data(BOARD, 5, 0x6083, 0, b"\x01\x00")
    assert raised.value.code == 26
    sim.script("SDOReadData", 0, 26)
    with pytest.raises(zephrel.ZephrelError) as raised:
        lib.sdo_read_data(BOARD, 5, 0x6083, 0)
    assert (raised.value.code, raised.value.meaning) == (119, "SDO upload failed")


def test_add_motor_of_a_node_the_master_knows_answers_10_and_registers_it(lib, quiet_board):
    quiet_board.start()
    assert lib.add_motor(BOARD, 6, 0, 0, 1) == 0
    assert lib.add_motor(BOARD, 6, 0, 0, 1) == 10


# ctypes would take each of these as something else than meant: node 257 as node 1, a negative
# velocity limit as a huge one, an int given as data as that many zero bytes (a controlword of
# 0), a set or a dict as its own order of values.
@pytest.mark.parametrize("call, error", [
    pytest.param(lambda lib: lib.pp_motion_move(BOARD, 257, True, True, 1000, 1, 1, 1),
                 ValueError, id="node"),
    pytest.param(lambda lib: lib.pp_motion_move(256, 1, True, True, 1000, 1, 1, 1),
                 ValueError, id="board"),
    pytest.param(lambda lib: lib.pp_motion_move(BOARD, 1, True, True, 2 ** 31, 1, 1, 1),
                 ValueError, id="target"),
    pytest.param(lambda lib: lib.pp_motion_move(BOARD, 1, True, True, 1000, 1, -1, 1),
                 ValueError, id="velocity"),
    pytest.param(lambda lib: lib.pt_motion_move(BOARD, 1, 100, 40000), ValueError, id="torque"),
    pytest.param(lambda lib: lib.sync_move_ex(BOARD, [1, 258], [10, 20], 1, 1, 1, True),
                 ValueError, id="node in a list"),
    pytest.param(lambda lib: lib.sync_stop(BOARD, [-1]), ValueError, id="node -1 in a list"),
    pytest.param(lambda lib: lib.ip_line_move(BOARD, [1, 256], [10, 20], [0, 0], 1000, 100, 100),
                 ValueError, id="node 256 in a line"),
    pytest.param(lambda lib: lib.ip_path_move(BOARD, [256], [1], [[0, 1]]), ValueError,
                 id="node 256 in a path"),
    pytest.param(lambda lib: lib.ip_path_move(BOARD, [1], [1], [[0, 2 ** 32]]), ValueError,
                 id="point"),
    pytest.param(lambda lib: lib.sdo_write_data(BOARD, 1, 0x1000, 0, bytes(256)), ValueError,
                 id="download length"),
    pytest.param(lambda lib: lib.sdo_write_data(BOARD, 1, 0x6040, 0, 2), TypeError,
                 id="data as an int"),
    pytest.param(lambda lib: lib.sdo_write_data(BOARD, 1, 0x6040, 0, [6, 0]), TypeError,
                 id="data as a list"),
    pytest.param(lambda lib: lib.sdo_write_data(BOARD, 1, 0x6040, 0, {0: 6, 1: 0}), TypeError,
                 id="data as a dict"),
    pytest.param(lambda lib: lib.sync_move_ex(BOARD, {2, 1}, [10, 20], 1, 1, 1, True),
                 TypeError, id="nodes as a set"),
    pytest.param(lambda lib: lib.sync_move_ex(BOARD, [1, 2], {10: 0, 20: 0}, 1, 1, 1, True),
                 TypeError, id="targets as a dict"),
    pytest.param(lambda lib: lib.ip_path_move(BOARD, [1], [1], [{0, 10, 20}]), TypeError,
                 id="points as a set"),
    # A flag is a byte to C, nonzero for yes: "no" would switch the drive on.
    pytest.param(lambda lib: lib.servo_on_off(BOARD, 1, "no"), TypeError, id="on as a str"),
    pytest.param(lambda lib: lib.servo_on_off(BOARD, 1, None), TypeError, id="on as None"),
    pytest.param(lambda lib: lib.servo_on_off(BOARD, 1, 2), ValueError, id="on as 2"),
    pytest.param(lambda lib: lib.servo_reset(BOARD, 1, "soft"), TypeError, id="hard as a str"),
    pytest.param(lambda lib: lib.pp_motion_move(BOARD, 1, True, "relative", 1000, 1, 1, 1),
                 TypeError, id="absolute as a str"),
    pytest.param(lambda lib: lib.pp_motion_move(BOARD, 1, 0.5, True, 1000, 1, 1, 1),
                 TypeError, id="immediate as a float"),
    pytest.param(lambda lib: lib.sync_move(BOARD, [1], [10], [1], [1], [1], "no"), TypeError,
                 id="absolute of a group"),
    pytest.param(lambda lib: lib.sync_move_ex(BOARD, [1], [10], 1, 1, 1, -1), ValueError,
                 id="absolute as -1"),
    pytest.param(lambda lib: lib.ip_line_move(BOARD, [1, 2], [10, 20], [0, 2], 1000, 100, 100),
                 ValueError, id="target mode 2"),
    # A path takes its points as changes for point mode 2, a line its targets as positions for
    # target mode 2: each mode is a flag.
    pytest.param(lambda lib: lib.ip_path_move(BOARD, [1], [2], [[0, 1]]), ValueError,
                 id="point mode 2"),
])
def test_values_c_would_take_otherwise_are_refused_before_any_call(lib, sim, quiet_board, call,
                                                                   error):
    quiet_board.start()
    sim.clear_calls()
    with pytest.raises(error):
        call(lib)
    assert sim.calls() == []


# A value beyond the nodes would be left unread, one too few read from beyond the list.
@pytest.mark.parametrize("call", [
    lambda lib: lib.sync_move(BOARD, [1, 2], [10], [1, 1], [1, 1], [1, 1], True),
    lambda lib: lib.sync_move(BOARD, [1, 2], [10, 20], [1, 1], [1, 1, 1], [1, 1], True),
    lambda lib: lib.sync_move_ex(BOARD, [1, 2], [10, 20, 30], 1, 1, 1, True),
    lambda lib: lib.ip_line_move(BOARD, [1, 2], [10, 20], [0], 1000, 100, 100),
    lambda lib: lib.ip_line_move(BOARD, [1], [10, 20], [0], 1000, 100, 100),
    lambda lib: lib.ip_path_move(BOARD, [1, 2], [1, 1], [[0, 1], [0]]),
    lambda lib: lib.ip_path_move(BOARD, [1], [1, 1], [[0, 1]]),
    lambda lib: lib.ip_path_move(BOARD, [1], [1], [[0, 1], [0, 1]]),
], ids=["targets", "more velocities", "more targets", "target modes", "more line targets",
        "points per axis", "more point modes", "more axes of points"])
def test_lists_of_a_multi_axis_call_must_match_its_nodes(lib, sim, quiet_board, call):
    quiet_board.start()
    sim.clear_calls()
    with pytest.raises(ValueError):
        call(lib)
    assert sim.calls() == []


# The library answers 125 for a node beyond 1..127 in a group, after the nodes before it: the
# module hands each number on as it is, never cut to a byte.
@pytest.mark.parametrize("node", [0, 128, 200, 255])
@pytest.mark.parametrize("call", [
    lambda lib, nodes: lib.sync_move(BOARD, nodes, [10, 20], [1, 1], [1, 1], [1, 1], True),
    lambda lib, nodes: lib.sync_move_ex(BOARD, nodes, [10, 20], 1, 1, 1, True),
    lambda lib, nodes: lib.sync_stop(BOARD, nodes),
    lambda lib, nodes: lib.ip_line_move(BOARD, nodes, [10, 20], [0, 0], 1000, 100, 100),
    lambda lib, nodes: lib.ip_path_move(BOARD, nodes, [1, 1], [[0, 1], [0, 1]]),
], ids=["sync_move", "sync_move_ex", "sync_stop", "ip_line_move", "ip_path_move"])
def test_a_node_the_library_refuses_in_a_list_raises_its_125(lib, quiet_board, call, node):
    quiet_board.start()
    quiet_board.add_drive(1, 1)
    with pytest.raises(zephrel.ZephrelError) as raised:
        call(lib, [1, node])
    assert raised.value.code == 125
