// Trapezoidal ramps, advanced one time step at a time: towards a position (accelerate,
// cruise, brake so as to stop on it) and towards a velocity. A step may change the target
// or the limits of the ramp under way, as a drive does when a set-point replaces another.
#pragma once

#include "sim/cia402/motion_state.h"

namespace zephrel::sim::cia402 {

struct RampLimits {
    double velocity = 0.0;      // the cruise speed, > 0 to get anywhere
    double acceleration = 0.0;  // > 0
    double deceleration = 0.0;  // > 0
};

// Advances `motion` by `dt` seconds towards `target`; true when it stands on the target.
// A motion heading the wrong way, or too fast to stop in time, brakes first and comes back.
bool ramp_to_position(MotionState& motion, double target, const RampLimits& limits, double dt);

// Advances `motion` by `dt` seconds towards `velocity`, accelerating while the speed grows and
// decelerating while it shrinks; true when it runs at that velocity.
bool ramp_to_velocity(MotionState& motion, double velocity, const RampLimits& limits, double dt);

}  // namespace zephrel::sim::cia402
