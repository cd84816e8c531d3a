// The drive objects the single-axis moves download, each with the result code its failed
// download gives. Every move names its objects from here, so an object's width and code are
// written down once.
#pragma once

#include "zephrel.h"

#include <cstdint>
#include <initializer_list>

namespace zephrel::motion {

struct MotionObject {
    std::uint16_t index;
    std::uint8_t subindex;
    std::uint8_t length;  // bytes
    std::uint16_t failure_code;
};

// Profile position.
constexpr MotionObject kTargetPosition{0x607A, 0, 4, ZEPHREL_ERR_TARGET_POSITION};
constexpr MotionObject kProfileAcceleration{0x6083, 0, 4, ZEPHREL_ERR_ACCELERATION};
constexpr MotionObject kProfileVelocity{0x6081, 0, 4, ZEPHREL_ERR_VELOCITY};
constexpr MotionObject kProfileDeceleration{0x6084, 0, 4, ZEPHREL_ERR_DECELERATION};

// Profile velocity and torque.
constexpr MotionObject kTargetVelocity{0x60FF, 0, 4, ZEPHREL_ERR_VELOCITY};
constexpr MotionObject kTorqueSlope{0x6087, 0, 4, ZEPHREL_ERR_TORQUE_SLOPE};
constexpr MotionObject kTargetTorque{0x6071, 0, 2, ZEPHREL_ERR_TARGET_TORQUE};

// Homing: everything before the speeds counts as part of the mode set-up (103).
constexpr MotionObject kHomingMethod{0x6098, 0, 1, ZEPHREL_ERR_MODE_OF_OPERATION};
constexpr MotionObject kHomeOffset{0x607C, 0, 4, ZEPHREL_ERR_MODE_OF_OPERATION};
constexpr MotionObject kHomingAcceleration{0x609A, 0, 4, ZEPHREL_ERR_MODE_OF_OPERATION};
constexpr MotionObject kHomingSwitchSearchSpeed{0x6099, 1, 4, ZEPHREL_ERR_VELOCITY};
constexpr MotionObject kHomingZeroSearchSpeed{0x6099, 2, 4, ZEPHREL_ERR_VELOCITY};

// The stop sends its command whatever this download answers; its code is never looked at.
constexpr MotionObject kQuickStopDeceleration{0x6085, 0, 4, ZEPHREL_OK};

struct Download {
    MotionObject object;
    std::uint32_t value;  // the low `object.length` bytes go out, little-endian
};

// One download: 0, 35 passed through, or the object's failure code.
std::uint16_t download(std::uint8_t board, std::uint8_t node, const Download& item);

// The downloads in the order given; the first failure ends the walk and is returned as above,
// so nothing after it reaches the drive.
std::uint16_t download_in_order(std::uint8_t board, std::uint8_t node,
                                std::initializer_list<Download> items);

}  // namespace zephrel::motion
