// What a frame means in CANopen, as one line of text for traces and debugging: "NMT start
// node 5", "SDO download 0x6083:00 = 1000 to node 5", "SYNC", "RPDO 0x305 to node 5 (RPDO2):
// E8 03 00 00 0F 00", "SDO abort 0x6041:00 by node 5: 0x06020000 (object does not exist in
// the object dictionary)".
//
// Each frame is read by itself through the identifiers of CiA 301's pre-defined connection
// set, so a PDO moved to another COB-ID is described by the service that the COB-ID has by
// default, and a segment of an SDO transfer names no object (only its initiation does).
// Bytes beyond a frame's length are never read.
#pragma once

#include "canopen/can/can_frame.h"

#include <cstdint>
#include <string>

namespace zephrel::canopen::tools {

using can::CanFrame;


std::string describe_canopen_frame(const CanFrame& frame);

}  // namespace zephrel::canopen::tools
