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

#include "can/can_frame.h"

#include <cstdint>
#include <string>

namespace zephrel::sim::can {

std::string describe_canopen_frame(const CanFrame& frame);

// The meaning of an SDO abort code, e.g. "sub-index does not exist" for 0x06090011; null for
// a code CiA 301 does not list.
const char* sdo_abort_text(std::uint32_t code);

}  // namespace zephrel::sim::can
