// CiA 301 emergency error codes and error register bits (object 0x1001), with the names of the
// codes of CiA 301 and of the drive profile CiA 402: one table, for the decoder of traces and
// for the tool that shows a drive's emergencies and error history.
#pragma once

#include <cstdint>

namespace zephrel::canopen {

namespace emergency_code {
constexpr std::uint16_t kErrorReset = 0x0000;  // error reset or no error
constexpr std::uint16_t kCommunication = 0x8100;
constexpr std::uint16_t kCanOverrun = 0x8110;  // CAN overrun: objects lost
constexpr std::uint16_t kCanErrorPassive = 0x8120;
constexpr std::uint16_t kRecoveredFromBusOff = 0x8140;
}  // namespace emergency_code

namespace error_register {
constexpr std::uint8_t kGeneric = 0x01;
constexpr std::uint8_t kCommunication = 0x10;
}  // namespace error_register

// The code's name ("following error" for 0x8611); a code the table does not hold is named by
// the most specific range it falls in ("current" for 0x2399, "device specific" for 0xFF42).
// Never null.
const char* emergency_code_name(std::uint16_t code);

// The name of bit 0 to 7 of the error register ("generic", "current", ...); "" beyond.
const char* error_register_bit_name(unsigned bit);

}  // namespace zephrel::canopen
