// The five drive types as device variants. Every drive speaks the same CiA 402 profile; the
// types differ in the objects they have besides, which are the ones the library's sequences
// for each type read and write.
#pragma once

#include <cstdint>

namespace zephrel::sim::cia402 {

enum DriveFeature : std::uint32_t {
    kAlarmObject = 1u << 0,             // 0x2001 alarm code, cleared by writing 0
    kDigitalOutputsObject = 1u << 1,    // 0x202E digital output states
    kTorqueSlopeObject = 1u << 2,       // 0x6087 (without it the drive uses its own slope)
    kPositionFactorObject = 1u << 3,    // 0x6093
    kInterpolationSubMode = 1u << 4,    // 0x60C0
    kInterpolationTimeIndex = 1u << 5,  // 0x60C2:02 writable (else fixed at milliseconds)
    kAccelerationLimitObjects = 1u << 6,  // 0x60C5, 0x60C6
    kDriveDataObject = 1u << 7,         // 0x6510:10
    // Enable Operation switches the drive on from Switch On Disabled, Ready to Switch On or
    // Switched On at once, the way a drive that is switched on by its own enable input takes
    // the controlword: the library sends a type 0 drive no switch-on sequence.
    kEnablesAtOnce = 1u << 8,
};

// A drive with the objects of every type, on which the library's sequences for any drive type
// succeed.
constexpr std::uint16_t kAnyDriveType = 0xFFFE;

struct DriveVariant {
    std::uint16_t drive_type;
    std::uint32_t features;
    const char* device_name;  // 0x1008
};

// The variant of a drive type (or kAnyDriveType), or null for another value.
const DriveVariant* drive_variant(std::uint16_t drive_type);

constexpr bool has(const DriveVariant& variant, DriveFeature feature)
{
    return (variant.features & feature) != 0;
}

}  // namespace zephrel::sim::cia402
