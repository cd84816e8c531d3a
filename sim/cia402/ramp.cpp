#include "sim/cia402/ramp.h"

#include <algorithm>
#include <cmath>

namespace zephrel::sim::cia402 {

bool ramp_to_position(MotionState& motion, double target, const RampLimits& limits, double dt)
{
    const double remaining = target - motion.position;
    const double direction = remaining < 0.0 ? -1.0 : 1.0;
    const double distance = std::abs(remaining);
    const double speed = motion.velocity * direction;  // towards the target
    const double braking = limits.deceleration * dt;
    double next_speed = 0.0;
    double allowed = 0.0;
    if (speed < 0.0) {
        next_speed = std::min(0.0, speed + braking);
    } else {
        // The fastest speed at the end of this step from which the deceleration still stops
        // on the target: v^2 = 2 d (distance - (speed + v) dt / 2), solved for v.
        const double left = std::max(0.0, distance - 0.5 * speed * dt);
        const double stoppable =
            0.5 * (-braking + std::sqrt(braking * braking + 8.0 * limits.deceleration * left));
        allowed = std::min(limits.velocity, stoppable);
        next_speed = speed < allowed ? std::min(allowed, speed + limits.acceleration * dt)
                                     : std::max(allowed, speed - braking);
    }
    const double travel = 0.5 * (speed + next_speed) * dt;
    if (speed >= 0.0 && travel >= distance - 1e-9 && next_speed <= allowed + 1e-9) {
        // It reaches the target within this step, on its braking curve: it stops there.
        motion.acceleration = -speed * direction / dt;
        motion.position = target;
        motion.velocity = 0.0;
        return true;
    }
    motion.acceleration = (next_speed - speed) * direction / dt;
    motion.position += travel * direction;
    motion.velocity = next_speed * direction;
    return false;
}

bool ramp_to_velocity(MotionState& motion, double velocity, const RampLimits& limits, double dt)
{
    const double start = motion.velocity;
    double next = velocity;
    if (start != velocity) {
        // Speeding up in the same direction uses the acceleration; slowing down, or passing
        // through standstill to the other direction, the deceleration until it stands.
        const bool same_direction = start == 0.0 || (start > 0.0) == (velocity > 0.0);
        const bool speeding_up = same_direction && std::abs(velocity) > std::abs(start);
        const double rate = speeding_up ? limits.acceleration : limits.deceleration;
        const double change = rate * dt;
        if (velocity > start) {
            next = std::min(velocity, start + change);
        } else {
            next = std::max(velocity, start - change);
        }
        if (!same_direction && (next > 0.0) != (start > 0.0) && next != 0.0) {
            next = 0.0;  // stands for a moment before it turns
        }
    }
    motion.acceleration = (next - start) / dt;
    motion.position += 0.5 * (start + next) * dt;
    motion.velocity = next;
    return next == velocity;
}

}  // namespace zephrel::sim::cia402
