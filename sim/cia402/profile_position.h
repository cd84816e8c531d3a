// Profile position mode: the set-point handshake of the controlword (new set-point, change set
// immediately, relative) with a buffer for one set-point behind the one under way, and the
// trapezoidal move to each target.
//
// A set-point is taken on the rising edge of the new set-point bit, together with the profile
// objects as they stand then; the set-point acknowledge bit stays set until the master clears
// the new set-point bit and the buffer has room again. A relative target counts from the
// target of the set-point before it (from the actual position when there was none since the
// drive entered the mode or was enabled).
#pragma once

#include "sim/cia402/motion_state.h"
#include "sim/cia402/ramp.h"

#include <cstdint>
#include <optional>

namespace zephrel::sim::cia402 {

class ProfilePosition {
public:
    // What the profile objects hold when a set-point is taken.
    struct Request {
        std::int32_t target = 0;  // 0x607A
        RampLimits limits;        // 0x6081, 0x6083, 0x6084
    };

    // Entering the mode, or Operation Enabled in it: no set-point, relative moves count from
    // `position`.
    void reset(double position);

    // The new set-point bit rose in Operation Enabled; the controlword's bits 5 and 6 say how
    // to take the set-point.
    void take(std::uint16_t controlword, const Request& request);
    // A controlword with the new set-point bit clear.
    void release();

    // Advances the move under way; with `halt` the motor brakes to a stand and waits. Without
    // a set-point a moving motor brakes with the deceleration of `objects` (the profile
    // objects as they stand now).
    void step(MotionState& motion, bool halt, const RampLimits& objects, double dt);

    bool set_point_acknowledged() const { return acknowledged_; }
    // The target is reached: no set-point waits or runs (or, halted, the motor stands).
    bool target_reached() const { return target_reached_; }

private:
    struct SetPoint {
        double target = 0.0;
        RampLimits limits;
    };

    std::optional<SetPoint> active_;
    std::optional<SetPoint> queued_;
    double reference_ = 0.0;  // what a relative target counts from
    bool released_ = true;  // the new set-point bit is clear again since the last set-point
    bool acknowledged_ = false;
    bool target_reached_ = true;
};

}  // namespace zephrel::sim::cia402
