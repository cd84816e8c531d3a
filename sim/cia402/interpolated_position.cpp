#include "sim/cia402/interpolated_position.h"

#include <algorithm>
#include <cmath>

namespace zephrel::sim::cia402 {

namespace {

// Times closer than this are the same: the drive's steps add up in floating point.
constexpr double kSameTime = 1e-9;
// How much of its phase error to the SYNCs the cycle makes up at each one: little, so that a
// SYNC off its time barely bends the motion; the cycle stretches the segment under way.
constexpr double kPhaseGain = 0.02;

}  // namespace

double InterpolatedPosition::Segment::position_at(double time) const
{
    if (time <= start || end <= start) {
        return time <= start ? from : to;
    }
    if (time >= end - kSameTime) {
        return to;
    }
    return from + (to - from) * (time - start) / (end - start);
}

void InterpolatedPosition::activate(double position, double now)
{
    active_ = true;
    fresh_ = false;
    holding_ = true;
    finished_ = true;
    starved_ = 0;
    queue_.clear();
    next_cycle_.reset();
    last_sync_.reset();
    last_taken_ = position;
    segment_ = Segment{now, now, position, position};
}

void InterpolatedPosition::set_point_written(std::int32_t set_point)
{
    newest_ = set_point;
    fresh_ = true;
}

bool InterpolatedPosition::on_sync(double now, double step, double period, double max_speed)
{
    if (!active_) {
        return true;
    }
    period_ = std::max(period, 1e-6);
    Window window{now, now + std::clamp(step, 0.0, period_)};
    if (last_sync_) {
        const Window expected{last_sync_->earliest + period_, last_sync_->latest + period_};
        const Window both{std::max(window.earliest, expected.earliest),
                          std::min(window.latest, expected.latest)};
        if (both.earliest <= both.latest) {
            window = both;  // else the SYNCs left the period: start afresh from this one
        }
    }
    last_sync_ = window;
    const double at = 0.5 * (window.earliest + window.latest);

    holding_ = !fresh_;
    if (!fresh_) {
        starved_ += taken_ > 0 ? 1 : 0;
        return true;
    }
    fresh_ = false;
    if (std::abs(newest_ - last_taken_) / period_ > max_speed) {
        return false;
    }
    ++taken_;
    underruns_ += starved_;
    starved_ = 0;
    last_taken_ = newest_;
    queue_.push_back(newest_);
    // This set-point's cycle starts one period after its SYNC; the cycle drifts towards that.
    const double due = at + period_;
    if (!next_cycle_) {
        next_cycle_ = due;
    } else if (queue_.size() == 1) {
        const double error = std::clamp(due - *next_cycle_, -0.25 * period_, 0.25 * period_);
        *next_cycle_ += kPhaseGain * error;
        if (segment_.end > now && *next_cycle_ > now) {
            segment_ = Segment{now, *next_cycle_, segment_.position_at(now), segment_.to};
        }
    }
    return true;
}

void InterpolatedPosition::step(MotionState& motion, double now, double dt)
{
    while (next_cycle_ && now >= *next_cycle_ - kSameTime) {
        const double start = *next_cycle_;
        const double from = segment_.position_at(start);
        double to = from;
        if (!queue_.empty()) {
            to = queue_.front();
            queue_.pop_front();
        }
        segment_ = Segment{start, start + period_, from, to};
        *next_cycle_ += period_;
    }
    const double position = segment_.position_at(now);
    const double velocity = (position - motion.position) / dt;
    motion.acceleration = (velocity - motion.velocity) / dt;
    motion.position = position;
    motion.velocity = velocity;
    finished_ = position == segment_.to && (now >= segment_.end - kSameTime ||
                                            segment_.from == segment_.to);
}

}  // namespace zephrel::sim::cia402
