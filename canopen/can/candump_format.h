// The candump log format, one frame per line: "(seconds.micros) interface ID#DATA", e.g.
// "(12.000135) can0 605#2B836000E8030000". Standard identifiers are three hex digits, the data
// two upper-case hex digits per byte with nothing between them.
#pragma once

#include "canopen/can/can_error_frame.h"
#include "canopen/can/can_frame.h"

#include <array>
#include <cstdint>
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

// Any classical CAN frame as candump shows one from a real bus: a data or remote frame with an
// 11- or 29-bit identifier, or a SocketCAN error frame (its error classes in the identifier,
// their details in the data).
struct LoggedFrame {
    enum class Kind : std::uint8_t { Data, Remote, Error };
    Kind kind = Kind::Data;
    bool extended = false;      // a 29-bit identifier
    std::uint32_t id = 0;       // 11 or 29 bits; an error frame's class bits
    std::uint8_t length = 0;    // data bytes; a remote frame's DLC
    std::array<std::uint8_t, 8> data{};
    bool has_time = false;
    std::uint64_t time_us = 0;
    std::string interface_name;  // empty for a frame given as ID#DATA alone
};

// Reads a line of candump's output in any of the forms it takes:
//   "(1.000000) can0 123#0102"     the log format (-L)
//   "  can0  123   [2]  01 02"     the default output, also after a "(1.000000)" time stamp
//                                  (-t a) and with candump -a's ASCII column behind it
//   "123#0102"                     a frame alone
// Remote frames are "123#R" or "123#R8" (the DLC) in a token, "[8]  remote request" in the
// default output; a 29-bit identifier has eight digits; an error frame has eight digits with
// bit 29 (0x20000000) set, and "ERRORFRAME" and what follows it in the default output are
// passed over. False for anything else, CAN FD frames included.
bool read_logged_frame(std::string_view line, LoggedFrame& frame);

// The frame as candump -L writes it: "123#0102", "123#R8", "12345678#01",
// "20000040#0000000000000000".
std::string format_logged_token(const LoggedFrame& frame);

// Whether the line or token holds a CAN FD frame as candump writes one ("123##1AABB", the flags
// digit after the two '#'), which read_logged_frame refuses; a reader may say why.
bool holds_can_fd_frame(std::string_view line);

// The frame in the log format with what it was read with: "(1.000000) can0 123#0102" with a
// time stamp, "can0 123#0102" with an interface name only, "123#0102" alone.
std::string format_logged_line(const LoggedFrame& frame);

// The CAN 2.0A data frame that a logged frame is, if it is one.
bool as_data_frame(const LoggedFrame& logged, CanFrame& frame);

}  // namespace zephrel::canopen::can
