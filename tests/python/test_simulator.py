"""The simulator's controls reach the network that the library's calls reach: what they set is
what the library reads, and the calls it records are the library's."""
import pytest

import zephrel

BOARD = 0


def test_the_recorder_shows_the_library_s_traffic_in_order(lib, sim, quiet_board):
    quiet_board.start()
    lib.add_motor(BOARD, 5, 0, 0, 1)
    lib.sdo_write_data(BOARD, 5, 0x6083, 0, (1000).to_bytes(4, "little"))
    assert lib.sdo_read_data(BOARD, 5, 0x6083, 0) == b"\xe8\x03\x00\x00"
    assert sim.calls() == [
        "InitMaster(0, 0, 0x0, 1) = 0",
        "InstallEMCYISR(0, handler) = 0",
        "AddNode(0, 5, 1, 0, 0, 1) = 0",
        "SDOWriteData(0, 5, 0x6083, 0, 4, [E8 03 00 00], out, out, 1) = 0",
        "SDOReadData(0, 5, 0x6083, 0, out, out, 1) = 0",
    ]
    sim.clear_calls()
    assert sim.calls() == []


def test_objects_set_on_a_node_are_what_the_library_reads_and_writes(lib, sim, quiet_board):
    quiet_board.start()
    lib.add_motor(BOARD, 7, 0, 0, 1)
    sim.set_object(BOARD, 7, 0x2005, 0, b"\x34\x12")
    assert lib.get_keypad(BOARD, 7, 0, 5) == (2, 0x1234)
    lib.set_keypad(BOARD, 7, 1, 12, 2, 0xABCD)
    assert sim.get_object(BOARD, 7, 0x210C, 0) == b"\xcd\xab"
    assert sim.get_object(BOARD, 7, 0x2FFF, 0) is None


def test_a_script_answers_on_the_call_it_names(lib, sim, quiet_board):
    quiet_board.start()
    lib.add_motor(BOARD, 5, 0, 0, 1)
    sim.restart_scripts()
    sim.script("SDOReadData", 2, 20)
    lib.sdo_read_data(BOARD, 5, 0x1000, 0)
    with pytest.raises(zephrel.ZephrelError) as raised:
        lib.sdo_read_data(BOARD, 5, 0x1000, 0)
    assert raised.value.code == 119
    lib.sdo_read_data(BOARD, 5, 0x1000, 0)
    assert [call.rsplit(" = ", 1)[1] for call in sim.calls()[-3:]] == ["0", "20", "0"]


def test_a_failed_sdo_call_carries_the_abort_code_and_its_meaning(lib, sim, quiet_board):
    quiet_board.start()
    lib.add_motor(BOARD, 5, 0, 0, 1)
    with pytest.raises(zephrel.ZephrelError) as raised:
        lib.sdo_read_data(BOARD, 5, 0x7777, 0)
    assert raised.value.code == 119
    assert raised.value.abort_code == 0x06020000
    assert str(raised.value) == ("Zephrel_SDOReadData: result 119 (SDO upload failed); SDO abort "
                                 "0x06020000 (object does not exist in the object dictionary)")
    assert sim.sdo_abort_code(BOARD, 5) == 0x06020000
    lib.sdo_read_data(BOARD, 5, 0x1000, 0)
    assert sim.sdo_abort_code(BOARD, 5) == 0
    assert sim.sdo_abort_text(0x06090030) == "invalid value for parameter"
    assert sim.sdo_abort_text(0x12345678) is None


def test_a_clock_given_from_python_stamps_the_calls(lib, sim, quiet_board):
    now = [1234]
    sim.set_clock(lambda: now[0])
    try:
        quiet_board.start()
        now[0] = 1300
        lib.add_motor(BOARD, 5, 0, 0, 1)
        assert sim.call_times() == [1234, 1234, 1300]
    finally:
        sim.set_clock(None)


def test_the_end_of_a_with_block_takes_a_clock_from_python_away(lib, quiet_board):
    with zephrel.Simulator(lib) as sim:
        sim.set_clock(lambda: 1234)
        quiet_board.start()
        assert sim.call_times()[-1] == 1234
    lib.add_motor(BOARD, 5, 0, 0, 1)
    assert sim.call_times()[-1] != 1234


def test_controls_that_find_nothing_to_act_on_raise(sim, quiet_board):
    with pytest.raises(zephrel.SimulatorError):
        sim.set_drive_type(BOARD, 0, 1)
    with pytest.raises(zephrel.SimulatorError):
        sim.set_drive_type(BOARD, 9, 7)
    with pytest.raises(zephrel.SimulatorError):
        sim.drive_state(BOARD, 9)
    with pytest.raises(zephrel.SimulatorError):
        sim.sync_group_counts(3)


def test_injected_events_run_the_library_s_handlers(lib, sim, quiet_board):
    assert not sim.inject_emergency(BOARD, 5, bytes(8))
    quiet_board.start()
    assert sim.inject_emergency(BOARD, 5, bytes.fromhex("1086010000000000"))
    with pytest.raises(ValueError):
        sim.inject_emergency(BOARD, 5, b"\x00")


# ctypes would take an int given as data as that many zero bytes, and make a function of the
# address an int gives: the simulator's next recorded call would jump to address 3.
@pytest.mark.parametrize("control", [
    lambda sim: sim.set_object(BOARD, 7, 0x6040, 0, 2),
    lambda sim: sim.set_object(BOARD, 7, 0x6040, 0, {6, 0}),
    lambda sim: sim.set_tx_pdo(BOARD, 0x187, 8),
    lambda sim: sim.inject_emergency(BOARD, 7, 8),
    lambda sim: sim.set_clock(3),
    lambda sim: sim.script(b"SDOReadData", 0, 26),
    lambda sim: sim.trace(3),
    lambda sim: sim.run_timers("no"),
    lambda sim: sim.raise_bus_events(None),
    lambda sim: sim.set_sync_group_manual("off"),
], ids=["object as an int", "object as a set", "PDO as an int", "emergency as an int",
        "clock as an int", "operation as bytes", "trace path as an int",
        "timers as a str", "bus events as None", "manual as a str"])
def test_controls_refuse_arguments_c_would_take_otherwise(lib, sim, quiet_board, control):
    quiet_board.start()
    lib.add_motor(BOARD, 7, 0, 0, 1)
    sim.set_object(BOARD, 7, 0x6040, 0, b"\x0f\x00")
    with pytest.raises(TypeError):
        control(sim)
    assert sim.get_object(BOARD, 7, 0x6040, 0) == b"\x0f\x00"


def test_a_scan_finds_the_nodes_that_stand_and_their_device_types(sim, simulated_network):
    sim.configure(None, 0, 50)
    sim.set_default_nodes(zephrel.NODE_NONE)
    for node, kind in ((2, 1), (40, 3), (127, zephrel.DRIVE_ANY_TYPE), (9, zephrel.NODE_GENERIC)):
        sim.set_drive_type(BOARD, node, kind)
    with pytest.raises(zephrel.ZephrelError) as refused:
        sim.scan(BOARD)
    assert refused.value.code == 1
    simulated_network.start()
    drive = 0x00020192
    assert sim.scan(BOARD) == {2: drive, 9: drive, 40: drive, 127: drive}
    assert sim.scan(BOARD, 10, 39) == {}
    for first, last in ((5, 4), (0, 3), (1, 128)):
        with pytest.raises(zephrel.ZephrelError) as refused:
            sim.scan(BOARD, first, last)
        assert refused.value.code == 2
