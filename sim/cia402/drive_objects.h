// The object dictionary of a simulated CiA 402 drive: the indices the drive's behaviour uses,
// and the entries each variant has, with their types, access rights and power-on values.
#pragma once

#include "canopen/slave/slave_node.h"
#include "sim/cia402/drive_variants.h"

#include <cstdint>

namespace zephrel::sim::cia402 {

namespace object {
// Manufacturer: the keypad parameters, group g number n at 0x2000 + 0x100 g + n.
constexpr std::uint16_t kKeypadFirst = 0x2000;
constexpr std::uint8_t kKeypadGroups = 15;
constexpr std::uint8_t kKeypadNumbers = 255;
constexpr std::uint16_t kAlarm = 0x2001;
constexpr std::uint16_t kDigitalOutputs = 0x202E;
constexpr std::uint16_t kTorqueLimitControl = 0x2102;  // bit 4: the torque limit is on
constexpr std::uint16_t kTorqueLimitValue = 0x210C;    // thousandths of the rated torque
// CiA 402.
constexpr std::uint16_t kControlword = 0x6040;
constexpr std::uint16_t kStatusword = 0x6041;
constexpr std::uint16_t kQuickStopOption = 0x605A;
constexpr std::uint16_t kFaultReactionOption = 0x605E;
constexpr std::uint16_t kModesOfOperation = 0x6060;
constexpr std::uint16_t kModesDisplay = 0x6061;
constexpr std::uint16_t kPositionDemand = 0x6062;
constexpr std::uint16_t kPositionActual = 0x6064;
constexpr std::uint16_t kVelocityActual = 0x606C;
constexpr std::uint16_t kVelocityWindow = 0x606D;
constexpr std::uint16_t kVelocityThreshold = 0x606F;
constexpr std::uint16_t kTargetTorque = 0x6071;
constexpr std::uint16_t kMaxTorque = 0x6072;
constexpr std::uint16_t kTorqueActual = 0x6077;
constexpr std::uint16_t kTargetPosition = 0x607A;
constexpr std::uint16_t kHomeOffset = 0x607C;
constexpr std::uint16_t kMaxProfileVelocity = 0x607F;
constexpr std::uint16_t kMaxMotorSpeed = 0x6080;
constexpr std::uint16_t kProfileVelocity = 0x6081;
constexpr std::uint16_t kProfileAcceleration = 0x6083;
constexpr std::uint16_t kProfileDeceleration = 0x6084;
constexpr std::uint16_t kQuickStopDeceleration = 0x6085;
constexpr std::uint16_t kTorqueSlope = 0x6087;
constexpr std::uint16_t kHomingMethod = 0x6098;
constexpr std::uint16_t kHomingSpeeds = 0x6099;  // 1 switch search, 2 zero search
constexpr std::uint16_t kHomingAcceleration = 0x609A;
constexpr std::uint16_t kInterpolationData = 0x60C1;    // 1 the set-point
constexpr std::uint16_t kInterpolationPeriod = 0x60C2;  // 1 value, 2 index (power of ten, s)
constexpr std::uint16_t kDigitalInputs = 0x60FD;        // bit 2: home switch
constexpr std::uint16_t kTargetVelocity = 0x60FF;
}  // namespace object

constexpr std::uint32_t kHomeSwitchInput = 1u << 2;  // in 0x60FD

// Adds the variant's objects to the node (the CiA 301 ones are there already).
void add_drive_objects(canopen::SlaveNode& node, const DriveVariant& variant);

}  // namespace zephrel::sim::cia402
