// How each drive type is initialised: the probe reads, the PDO layout, the recovery paths of the
// PDO set-up and the closing steps. Drive types 0 and 2 share one plan; the initialisation code
// walks the plan of the node's drive type.
#pragma once

#include "drive/pdo_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace zephrel::drive {

struct ObjectAddress {
    std::uint16_t index;
    std::uint8_t subindex;
};

// Objects read before anything is changed, to learn that the drive answers; values not kept.
struct ProbeReads {
    std::size_t count;
    std::array<ObjectAddress, 3> objects;

    const ObjectAddress* begin() const { return objects.data(); }
    const ObjectAddress* end() const { return objects.data() + count; }
};

// What happens when installing the set-point receive PDO fails.
enum class SetpointRecovery {
    RemoveAndInstallAgain,  // any failure: remove it, install again
    CleanUpEveryListed,     // 27: free every receive PDO the master lists for the node
    CleanUpFirstListed,     // 27: free the first receive PDO the master lists
};

// The maximum acceleration and deceleration (0x60C5, 0x60C6) written after the ready mark.
enum class AccelerationLimits { NotWritten, ResultsIgnored, ResultsChecked };

struct InitialisationPlan {
    ProbeReads probes;
    // The PDO communication and mapping objects are written by SDO and the transmit PDOs follow
    // a cyclic SYNC, instead of the master's PDO set-up and event timers.
    bool configured_by_sdo;
    PdoMapping tx_pdo1;
    PdoMapping tx_pdo2;
    // Written before a transmit PDO is installed the second time.
    bool writes_inhibit_time;
    SetpointRecovery setpoint_recovery;
    bool has_interpolation_pdo;
    AccelerationLimits acceleration_limits;
    std::uint32_t settle_wait_ms;  // after the NMT start
    bool clears_position;          // Zephrel_ClearPulse(0) at the end
};

constexpr ProbeReads kProbeWithMaxVelocity{
    3, {{{0x607F, 0x00}, {0x6093, 0x01}, {0x6093, 0x02}}}};
constexpr ProbeReads kProbePositionFactor{2, {{{0x6093, 0x01}, {0x6093, 0x02}}}};
constexpr ProbeReads kProbeDriveData{1, {{{0x6510, 0x10}}}};

constexpr InitialisationPlan kPlainPlan{
    kProbeWithMaxVelocity, false, kTxPdo1Plain, kTxPdo2Plain, true,
    SetpointRecovery::RemoveAndInstallAgain, false, AccelerationLimits::NotWritten, 5, false};

// By drive type 0 to 4.
constexpr InitialisationPlan kInitialisationPlans[] = {
    kPlainPlan,
    {kProbePositionFactor, false, kTxPdo1WithAlarm, kTxPdo2WithOutputs, false,
     SetpointRecovery::CleanUpEveryListed, true, AccelerationLimits::ResultsIgnored, 5, false},
    kPlainPlan,
    {kProbeWithMaxVelocity, false, kTxPdo1WithAlarm, kTxPdo2WithOutputs, false,
     SetpointRecovery::CleanUpFirstListed, false, AccelerationLimits::ResultsChecked, 2, true},
    {kProbeDriveData, true, kTxPdo1Plain, kTxPdo2Plain, false,
     SetpointRecovery::RemoveAndInstallAgain, false, AccelerationLimits::NotWritten, 5, false},
};

}  // namespace zephrel::drive
