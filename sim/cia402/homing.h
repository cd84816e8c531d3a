// Homing mode: the drive finds its reference and sets its position counter so that the home
// position reads as the home offset (0x607C). Methods:
//  - 35 (and 37, its later number): the current position is the home position;
//  - 19, positive home switch: the switch is active above its edge. An inactive switch sends
//    the motor up at the switch search speed (0x6099:01) until it becomes active; then it
//    turns and leaves the switch at the zero search speed (0x6099:02); the edge where the
//    switch goes inactive is the home position, to which the motor returns and stops;
//  - 21, negative home switch: the same mirrored, the switch active below its edge.
// The homing acceleration (0x609A) shapes every ramp.
#pragma once

#include "sim/cia402/motion_state.h"

#include <cstdint>
#include <functional>

namespace zephrel::sim::cia402 {

class Homing {
public:
    struct Request {
        std::int8_t method = 0;   // 0x6098
        double switch_speed = 0;  // 0x6099:01
        double zero_speed = 0;    // 0x6099:02
        double acceleration = 0;  // 0x609A
        double home_offset = 0;   // 0x607C
    };
    // Whether the home switch is active with the motor at this position.
    using HomeSwitch = std::function<bool(double position)>;

    static bool supports(std::int64_t method);

    // Starts the method (the homing start bit rose in Operation Enabled).
    void start(const Request& request);
    // The homing start bit fell: the motor brakes to a stand, homing not attained.
    void interrupt();
    // The drive left Operation Enabled while homing: homing error.
    void abort();
    // Forgets every outcome: a new mode, or the drive booted. A motor that still moves brakes
    // with `deceleration` until the next start.
    void reset(double deceleration);

    // Advances homing. Returns how far the position counter was moved (new minus old) when
    // the home position was found in this step, else 0: the motor has not moved by that.
    double step(MotionState& motion, const HomeSwitch& home_switch, double dt);

    bool attained() const { return phase_ == Phase::Done; }
    bool error() const { return error_; }
    // Homing ended, or never started, and the motor stands.
    bool target_reached() const { return target_reached_; }

private:
    enum class Phase : std::uint8_t {
        Idle,         // not started, interrupted or failed: the motor brakes and holds
        SetHere,      // the current position is the home position
        Search,       // towards the switch at the switch search speed
        Leave,        // off the switch at the zero search speed, looking for its edge
        ReturnHome,   // back to the edge, now the home position
        Done,
    };

    double redefine(MotionState& motion) const;

    Request request_;
    Phase phase_ = Phase::Idle;
    double switch_side_ = 1.0;  // +1: the switch is active above its edge
    bool error_ = false;
    bool target_reached_ = true;
};

}  // namespace zephrel::sim::cia402
