// The candump log format, one frame per line: "(seconds.micros) interface ID#DATA", e.g.
// "(12.000135) can0 605#2B836000E8030000". Standard identifiers are three hex digits, the data
// two upper-case hex digits per byte with nothing between them.
#pragma once

#include "canopen/can/can_error_frame.h"
#include "canopen/can/can_frame.h"

#include <string>
#include <string_view>

namespace zephrel::canopen::can {

// The line for a frame (without the line end); the time stamp is the frame's time_us. White
// space or control characters in the interface name, which would split the line, become '_',
// and an empty name becomes "can".
std::string format_candump_line(const CanFrame& frame, std::string_view interface_name);
// The same for a controller's error frame: "(12.000135) can0 20000040#0000000000000000".
std::string format_candump_line(const CanErrorFrame& frame, std::string_view interface_name);

// "ID#DATA" alone, e.g. "080#" for a SYNC without counter.
std::string format_frame_token(const CanFrame& frame);

struct CandumpRecord {
    CanFrame frame;
    std::string interface_name;
};

// Reads a line of the log format (a trailing line end and surrounding blanks are allowed).
// False for anything else, and for frames a CAN 2.0A data frame cannot be: extended
// identifiers, remote frames, CAN FD frames, more than 8 data bytes.
bool parse_candump_line(std::string_view line, CandumpRecord& record);

// Reads an "ID#DATA" token; the same frames are refused. Sets no time stamp.
bool parse_frame_token(std::string_view token, CanFrame& frame);

}  // namespace zephrel::canopen::can
