// The mechanics behind a simulated drive's motor: an inertia with Coulomb (dry) and viscous
// friction. A torque accelerates it in torque mode or while the power stage is off (then with
// no torque, so that it coasts to a stop); in the position and velocity modes the drive's
// control follows its set-points exactly and the load tells what torque that takes.
#pragma once

#include "sim/cia402/motion_state.h"

namespace zephrel::sim::cia402 {

struct LoadModel {
    // Acceleration that one thousandth of the rated torque gives the load (increments/s^2).
    double acceleration_per_torque = 1000.0;
    // Friction torques (thousandths of rated torque): Coulomb, and viscous per increment/s.
    double coulomb_friction = 20.0;
    double viscous_friction = 0.0002;
    // The highest speed the motor reaches (increments/s).
    double max_speed = 3000000.0;
};

// The motor torque that gives `acceleration` at `velocity`.
double torque_for(const LoadModel& load, double acceleration, double velocity);

// Advances `motion` by `dt` seconds under the motor torque `torque`; friction holds a load
// that stands still while the torque does not overcome it, and never turns it around.
// Returns true when the speed was held at the load's maximum.
bool accelerate_by_torque(MotionState& motion, const LoadModel& load, double torque, double dt);

}  // namespace zephrel::sim::cia402
