// Profile torque mode: the motor torque follows the target torque (0x6071) at the torque slope
// (0x6087; 0 takes it at once), within the maximum torque, and drives the load.
#pragma once

#include "sim/cia402/load_model.h"
#include "sim/cia402/motion_state.h"

namespace zephrel::sim::cia402 {

class ProfileTorque {
public:
    struct Request {
        double torque = 0.0;      // 0x6071
        double slope = 0.0;       // 0x6087, thousandths of the rated torque per second
        double max_torque = 0.0;  // 0x6072, or a lower torque limit the drive has set
    };

    // Entering the mode: the torque ramps from what the motor gives now.
    void reset(const MotionState& motion) { demand_ = motion.torque; }

    // With `halt` the torque ramps down to 0. Returns true while a limit holds the motor
    // back: the maximum torque, or the load's top speed.
    bool step(MotionState& motion, const LoadModel& load, const Request& request, bool halt,
              double dt);

    bool target_reached() const { return target_reached_; }

private:
    double demand_ = 0.0;
    bool target_reached_ = true;
};

}  // namespace zephrel::sim::cia402
