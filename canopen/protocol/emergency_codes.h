// CiA 301 emergency error codes (Table 26) and error register bits (object 0x1001) for the
// errors of the CAN communication itself.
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

}  // namespace zephrel::canopen
