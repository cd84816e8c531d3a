// The modes of operation (object 0x6060, shown in 0x6061), their names, and what statusword
// bits 12 and 13 mean in each.
#pragma once

#include <cstdint>

namespace zephrel::cia402 {

namespace mode {
constexpr std::int8_t kNone = 0;
constexpr std::int8_t kProfilePosition = 1;
constexpr std::int8_t kProfileVelocity = 3;
constexpr std::int8_t kProfileTorque = 4;
constexpr std::int8_t kHoming = 6;
constexpr std::int8_t kInterpolatedPosition = 7;
constexpr std::int8_t kCyclicSynchronousPosition = 8;
constexpr std::int8_t kCyclicSynchronousVelocity = 9;
constexpr std::int8_t kCyclicSynchronousTorque = 10;
}  // namespace mode

struct ModeDescription {
    std::int8_t mode;
    const char* name;
    const char* bit12;  // statusword bit 12 in this mode
    const char* bit13;  // statusword bit 13 in this mode
};

// Modes left out (2, velocity; the manufacturer's, below 0) have no names here.
inline constexpr ModeDescription kModeDescriptions[] = {
    {mode::kNone, "no mode", "bit 12", "bit 13"},
    {mode::kProfilePosition, "profile position", "set-point acknowledge", "following error"},
    {mode::kProfileVelocity, "profile velocity", "speed zero", "max slippage"},
    {mode::kProfileTorque, "profile torque", "bit 12", "bit 13"},
    {mode::kHoming, "homing", "homing attained", "homing error"},
    {mode::kInterpolatedPosition, "interpolated position", "interpolation active",
     "following error"},
    {mode::kCyclicSynchronousPosition, "cyclic synchronous position", "target position ignored",
     "following error"},
    {mode::kCyclicSynchronousVelocity, "cyclic synchronous velocity", "target velocity ignored",
     "bit 13"},
    {mode::kCyclicSynchronousTorque, "cyclic synchronous torque", "target torque ignored",
     "bit 13"},
};

// The description of `value`, or nullptr for a mode without one.
constexpr const ModeDescription* describe_mode(std::int8_t value)
{
    for (const ModeDescription& entry : kModeDescriptions) {
        if (entry.mode == value) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace zephrel::cia402
