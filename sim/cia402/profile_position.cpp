#include "sim/cia402/profile_position.h"

#include "cia402/controlword.h"

namespace zephrel::sim::cia402 {

namespace {
namespace control = zephrel::cia402::control;
}  // namespace

void ProfilePosition::reset(double position)
{
    active_.reset();
    queued_.reset();
    reference_ = position;
    released_ = true;
    acknowledged_ = false;
    target_reached_ = true;
}

void ProfilePosition::take(std::uint16_t controlword, const Request& request)
{
    released_ = false;
    const bool immediately = (controlword & control::kChangeSetImmediately) != 0;
    if (!immediately && active_ && queued_) {
        return;  // the buffer is full: the set-point is not taken
    }
    SetPoint set_point;
    set_point.target = (controlword & control::kRelative) != 0 ? reference_ + request.target
                                                                : request.target;
    set_point.limits = request.limits;
    reference_ = set_point.target;
    if (immediately || !active_) {
        active_ = set_point;
        queued_.reset();
    } else {
        queued_ = set_point;
    }
    acknowledged_ = true;
    target_reached_ = false;
}

void ProfilePosition::release()
{
    released_ = true;
    acknowledged_ = queued_.has_value();
}

void ProfilePosition::step(MotionState& motion, bool halt, const RampLimits& objects, double dt)
{
    if (!active_ || halt || active_->limits.velocity <= 0.0) {
        // Without a set-point the motor holds where it is; halted (or with no speed allowed)
        // it brakes to a stand and reports the target reached once it stands.
        const RampLimits braking = active_ ? active_->limits : objects;
        const bool standing = ramp_to_velocity(motion, 0.0, braking, dt);
        target_reached_ = active_ ? standing : true;
        return;
    }
    target_reached_ = false;
    if (!ramp_to_position(motion, active_->target, active_->limits, dt)) {
        return;
    }
    active_ = queued_;
    queued_.reset();
    if (released_) {
        acknowledged_ = false;
    }
    target_reached_ = !active_.has_value();
}

}  // namespace zephrel::sim::cia402
