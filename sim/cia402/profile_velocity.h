// Profile velocity mode: the motor ramps to the target velocity (0x60FF) with the profile
// acceleration and deceleration, and reports when it runs at it and when it stands.
#pragma once

#include "sim/cia402/motion_state.h"
#include "sim/cia402/ramp.h"

namespace zephrel::sim::cia402 {

class ProfileVelocity {
public:
    struct Request {
        double velocity = 0.0;  // 0x60FF
        RampLimits limits;      // 0x6083, 0x6084 (the velocity limit is not used)
        double window = 0.0;    // 0x606D: how close counts as reached
        double threshold = 0.0;  // 0x606F: how slow counts as standing
    };

    // With `halt` the motor brakes to a stand instead.
    void step(MotionState& motion, const Request& request, bool halt, double dt);

    bool velocity_reached() const { return velocity_reached_; }
    bool speed_zero() const { return speed_zero_; }

private:
    bool velocity_reached_ = true;
    bool speed_zero_ = true;
};

}  // namespace zephrel::sim::cia402
