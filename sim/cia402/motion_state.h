// Where the motor is and how it moves, in the drive's own units: position in increments,
// velocity in increments per second, acceleration in increments per second squared, torque in
// thousandths of the rated torque.
#pragma once

namespace zephrel::sim::cia402 {

struct MotionState {
    double position = 0.0;
    double velocity = 0.0;
    double acceleration = 0.0;
    double torque = 0.0;
};

}  // namespace zephrel::sim::cia402
