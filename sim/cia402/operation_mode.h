// The modes of operation (object 0x6060) the simulated drives run.
#pragma once

#include "cia402/modes_of_operation.h"

#include <cstdint>

namespace zephrel::sim::cia402 {

enum class OperationMode : std::int8_t {
    None = zephrel::cia402::mode::kNone,
    ProfilePosition = zephrel::cia402::mode::kProfilePosition,
    ProfileVelocity = zephrel::cia402::mode::kProfileVelocity,
    ProfileTorque = zephrel::cia402::mode::kProfileTorque,
    Homing = zephrel::cia402::mode::kHoming,
    InterpolatedPosition = zephrel::cia402::mode::kInterpolatedPosition,
};

// Whether a write of `value` to 0x6060 names one of the modes above.
constexpr bool is_supported_mode(std::int64_t value)
{
    switch (value) {
    case static_cast<std::int64_t>(OperationMode::None):
    case static_cast<std::int64_t>(OperationMode::ProfilePosition):
    case static_cast<std::int64_t>(OperationMode::ProfileVelocity):
    case static_cast<std::int64_t>(OperationMode::ProfileTorque):
    case static_cast<std::int64_t>(OperationMode::Homing):
    case static_cast<std::int64_t>(OperationMode::InterpolatedPosition): return true;
    default: return false;
    }
}

}  // namespace zephrel::sim::cia402
