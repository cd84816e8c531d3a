// Interpolated position mode with linear interpolation: at each SYNC the drive takes the
// interpolation data record (0x60C1:01) as its next set-point; its own interpolation cycle,
// one interpolation period long (0x60C2: value x 10^index seconds), moves the motor in a
// straight line to one set-point per cycle.
//
// The cycle runs on the drive's clock, locked to the SYNCs: a set-point taken at a SYNC is
// reached one period later, and a buffer of set-points rides out SYNCs that come early or late,
// so the motion keeps its pace while the SYNC jitters. The drive learns of a SYNC only between
// two of its steps; it narrows down where the SYNCs fall (each within its step, and, while
// they keep to the period, where the earlier ones put it).
//
// Only set-points written since the interpolation became active count, so that a stale record
// never pulls the motor away. A SYNC that finds no new set-point takes none; when the stream
// goes on after it, it was an underrun (a stream that has ended is no underrun, however many
// SYNCs follow). The velocity is the distance of the step over its time, as an encoder tells.
#pragma once

#include "sim/cia402/motion_state.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace zephrel::sim::cia402 {

class InterpolatedPosition {
public:
    // The interpolation becomes active (mode entered in Operation Enabled) at `position`, at
    // the drive's time `now` (seconds).
    void activate(double position, double now);
    void deactivate() { active_ = false; }
    bool active() const { return active_; }

    // The interpolation data record was written.
    void set_point_written(std::int32_t set_point);

    // A SYNC that the drive noticed at `now`, its steps `step` long. A set-point that would ask
    // the motor for more than `max_speed` in one period is not taken: false, the drive cannot
    // follow it.
    bool on_sync(double now, double step, double period, double max_speed);

    // The motor at `now`, the end of the drive's step of `dt`.
    void step(MotionState& motion, double now, double dt);

    // The stream has paused (the last SYNC brought no new set-point) and the motor stands on
    // the last one.
    bool target_reached() const { return holding_ && queue_.empty() && finished_; }

    std::uint64_t set_points_taken() const { return taken_; }
    // SYNCs without a new set-point between set-points.
    std::uint64_t underruns() const { return underruns_; }

private:
    struct Segment {
        double start = 0.0;
        double end = 0.0;
        double from = 0.0;
        double to = 0.0;

        double position_at(double time) const;
    };
    // Where the last SYNC can have been, as far as the drive can tell.
    struct Window {
        double earliest;
        double latest;
    };

    bool active_ = false;
    bool fresh_ = false;
    bool holding_ = true;
    bool finished_ = true;
    std::int32_t newest_ = 0;
    double period_ = 0.0;
    std::optional<double> next_cycle_;  // the start of the next cycle, once the stream began
    std::deque<double> queue_;          // set-points taken, not yet under way
    double last_taken_ = 0.0;
    Segment segment_;
    std::optional<Window> last_sync_;
    std::uint64_t taken_ = 0;
    std::uint64_t underruns_ = 0;
    std::uint64_t starved_ = 0;  // SYNCs without a set-point since the last one
};

}  // namespace zephrel::sim::cia402
