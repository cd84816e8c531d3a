// The object dictionary of a simulated CiA 402 drive: the indices the drive's behaviour uses,
// and the entries each variant has, with their types, access rights and power-on values.
#pragma once

#include "canopen/slave/slave_node.h"
#include "cia402/objects.h"
#include "sim/cia402/drive_variants.h"

#include <cstdint>

namespace zephrel::sim::cia402 {

namespace object {
// The profile's objects, by the profile's names.
using namespace zephrel::cia402::object;
// Manufacturer: the keypad parameters, group g number n at 0x2000 + 0x100 g + n.
constexpr std::uint16_t kKeypadFirst = 0x2000;
constexpr std::uint8_t kKeypadGroups = 15;
constexpr std::uint8_t kKeypadNumbers = 255;
constexpr std::uint16_t kAlarm = 0x2001;
constexpr std::uint16_t kDigitalOutputs = 0x202E;
constexpr std::uint16_t kTorqueLimitControl = 0x2102;  // bit 4: the torque limit is on
constexpr std::uint16_t kTorqueLimitValue = 0x210C;    // thousandths of the rated torque
}  // namespace object

constexpr std::uint32_t kHomeSwitchInput = 1u << 2;  // in 0x60FD

// Adds the variant's objects to the node (the CiA 301 ones are there already).
void add_drive_objects(canopen::SlaveNode& node, const DriveVariant& variant);

}  // namespace zephrel::sim::cia402
