// Interpolated position mode with linear interpolation: at each SYNC the drive takes the
// interpolation data record (0x60C1:01) as its next set-point and moves to it in a straight
// line over one interpolation period (0x60C2: value x 10^index seconds).
//
// Only set-points written since the interpolation became active count, so that a stale
// record never pulls the motor away. A SYNC that finds no new set-point holds the last one;
// when the stream goes on after it, it was an underrun (a stream that has ended is no
// underrun, however many SYNCs follow).
#pragma once

#include "cia402/motion_state.h"

#include <cstdint>

namespace zephrel::sim::cia402 {

class InterpolatedPosition {
public:
    // The interpolation becomes active (mode entered in Operation Enabled) at `position`.
    void activate(double position);
    void deactivate() { active_ = false; }
    bool active() const { return active_; }

    // The interpolation data record was written.
    void set_point_written(std::int32_t set_point);

    // A SYNC: the newest set-point, if any, is the end of the next period, and the motor sets
    // off towards it at once. A segment faster than `max_speed` is not taken (the motor
    // holds): false, the drive cannot follow it.
    bool on_sync(MotionState& motion, double period_s, double max_speed);

    void step(MotionState& motion, double dt);

    // The stream has paused (the last SYNC brought no new set-point) and the motor stands on
    // the last one.
    bool target_reached() const { return holding_ && elapsed_ >= period_; }

    std::uint64_t set_points_taken() const { return taken_; }
    // SYNCs without a new set-point between set-points.
    std::uint64_t underruns() const { return underruns_; }

private:
    bool active_ = false;
    bool fresh_ = false;
    bool holding_ = true;
    std::int32_t newest_ = 0;
    double from_ = 0.0;
    double to_ = 0.0;
    double period_ = 0.0;
    double elapsed_ = 0.0;
    std::uint64_t taken_ = 0;
    std::uint64_t underruns_ = 0;
    std::uint64_t starved_ = 0;  // SYNCs without a set-point since the last one
};

}  // namespace zephrel::sim::cia402
