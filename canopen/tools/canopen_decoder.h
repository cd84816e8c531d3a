// What a frame means in CANopen, as one line of text for traces and debugging: "NMT start
// node 5", "SDO download 0x6083:00 = 1000 to node 5", "SYNC", "RPDO 0x305 to node 5 (RPDO2):
// E8 03 00 00 0F 00", "SDO abort 0x6041:00 by node 5: 0x06020000 (object does not exist in
// the object dictionary)".
//
// Each frame is read by itself through the identifiers of CiA 301's pre-defined connection
// set, so a PDO moved to another COB-ID is described by the service that the COB-ID has by
// default, and a segment of an SDO transfer names no object (only its initiation does).
// Values of COB-ID entries and PDO mapping entries are shown in hex ("SDO download
// 0x1800:01 = 0xC0000181 to node 1", "0x1A00:01 = 0x60640020"), other values in decimal.
// Bytes beyond a frame's length are never read.
#pragma once

#include "canopen/can/can_frame.h"
#include "canopen/can/candump_format.h"

#include <cstdint>
#include <string>

namespace zephrel::canopen::tools {

using can::CanFrame;
using can::LoggedFrame;

std::string describe_canopen_frame(const CanFrame& frame);

// Any frame of a log of a real bus: CAN 2.0A data frames as above; remote frames ("remote
// request 0x185, DLC 8: TPDO1 of node 5"), 29-bit frames ("29-bit frame 0x18FF0001: 01 02"),
// which CANopen's pre-defined connection set does not use, and SocketCAN error frames by
// their classes ("error frame: bus-off", "error frame: controller problem (TX error
// passive)").
std::string describe_logged_frame(const LoggedFrame& frame);

}  // namespace zephrel::canopen::tools
