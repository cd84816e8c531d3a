// The objects of the CiA 402 device profile that the library reads and writes and the simulated
// drives hold, by the names the profile gives them.
#pragma once

#include <cstdint>

namespace zephrel::cia402::object {

// Device control.
constexpr std::uint16_t kControlword = 0x6040;
constexpr std::uint16_t kStatusword = 0x6041;
constexpr std::uint16_t kQuickStopOptionCode = 0x605A;
constexpr std::uint16_t kFaultReactionOptionCode = 0x605E;
constexpr std::uint16_t kModesOfOperation = 0x6060;
constexpr std::uint16_t kModesOfOperationDisplay = 0x6061;
constexpr std::uint16_t kSupportedDriveModes = 0x6502;
constexpr std::uint16_t kDriveData = 0x6510;

// Actual values.
constexpr std::uint16_t kPositionDemandValue = 0x6062;
constexpr std::uint16_t kPositionActualValue = 0x6064;
constexpr std::uint16_t kVelocityActualValue = 0x606C;
constexpr std::uint16_t kTorqueActualValue = 0x6077;
constexpr std::uint16_t kDigitalInputs = 0x60FD;  // bit 2: home switch

// Profile position and profile velocity.
constexpr std::uint16_t kTargetPosition = 0x607A;
constexpr std::uint16_t kMaxProfileVelocity = 0x607F;
constexpr std::uint16_t kMaxMotorSpeed = 0x6080;
constexpr std::uint16_t kProfileVelocity = 0x6081;
constexpr std::uint16_t kProfileAcceleration = 0x6083;
constexpr std::uint16_t kProfileDeceleration = 0x6084;
constexpr std::uint16_t kQuickStopDeceleration = 0x6085;
constexpr std::uint16_t kPositionFactor = 0x6093;  // 1 numerator, 2 feed constant
constexpr std::uint16_t kVelocityWindow = 0x606D;
constexpr std::uint16_t kVelocityThreshold = 0x606F;
constexpr std::uint16_t kTargetVelocity = 0x60FF;
constexpr std::uint16_t kMaxAcceleration = 0x60C5;
constexpr std::uint16_t kMaxDeceleration = 0x60C6;

// Profile torque.
constexpr std::uint16_t kTargetTorque = 0x6071;
constexpr std::uint16_t kMaxTorque = 0x6072;
constexpr std::uint16_t kTorqueSlope = 0x6087;

// Homing.
constexpr std::uint16_t kHomeOffset = 0x607C;
constexpr std::uint16_t kHomingMethod = 0x6098;
constexpr std::uint16_t kHomingSpeeds = 0x6099;  // 1 switch search, 2 zero search
constexpr std::uint16_t kHomingAcceleration = 0x609A;

// Interpolated position.
constexpr std::uint16_t kInterpolationSubModeSelect = 0x60C0;
constexpr std::uint16_t kInterpolationDataRecord = 0x60C1;  // 1 the set-point
constexpr std::uint16_t kInterpolationTimePeriod = 0x60C2;  // 1 value, 2 index (power of ten, s)

// The device type (object 0x1000) of a servo drive: profile 402 (0x0192) in the low word, the
// servo drive's additional information (0x0002) in the high word.
constexpr std::uint32_t kServoDriveDeviceType = 0x00020192;

}  // namespace zephrel::cia402::object
