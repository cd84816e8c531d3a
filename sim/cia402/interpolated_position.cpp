#include "cia402/interpolated_position.h"

#include <algorithm>
#include <cmath>

namespace zephrel::sim::cia402 {

void InterpolatedPosition::activate(double position)
{
    active_ = true;
    fresh_ = false;
    holding_ = true;
    starved_ = 0;
    from_ = position;
    to_ = position;
    period_ = 0.0;
    elapsed_ = 0.0;
}

void InterpolatedPosition::set_point_written(std::int32_t set_point)
{
    newest_ = set_point;
    fresh_ = true;
}

bool InterpolatedPosition::on_sync(MotionState& motion, double period_s, double max_speed)
{
    if (!active_) {
        return true;
    }
    from_ = motion.position;
    holding_ = !fresh_;
    if (fresh_) {
        fresh_ = false;
        ++taken_;
        underruns_ += starved_;
        starved_ = 0;
        to_ = newest_;
    } else if (taken_ > 0) {
        ++starved_;
    }
    period_ = std::max(period_s, 1e-6);
    elapsed_ = 0.0;
    const double velocity = (to_ - from_) / period_;
    if (std::abs(velocity) > max_speed) {
        to_ = from_;
        motion.velocity = 0.0;
        return false;
    }
    motion.velocity = velocity;
    return true;
}

void InterpolatedPosition::step(MotionState& motion, double dt)
{
    if (elapsed_ >= period_) {
        const double previous = motion.velocity;
        motion.position = to_;
        motion.velocity = 0.0;
        motion.acceleration = (0.0 - previous) / dt;
        return;
    }
    elapsed_ = std::min(period_, elapsed_ + dt);
    const double velocity = (to_ - from_) / period_;
    motion.acceleration = (velocity - motion.velocity) / dt;
    motion.position = from_ + (to_ - from_) * (elapsed_ / period_);
    motion.velocity = elapsed_ < period_ ? velocity : 0.0;
}

}  // namespace zephrel::sim::cia402
