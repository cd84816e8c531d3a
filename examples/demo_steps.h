// The demo in parts: each part shows one area of the library on the master library and
// returns false when a step failed. main() runs them in the order an application would.
#pragma once

#include <cstdint>
#include <string>

constexpr uint8_t kDemoBoard = 0;

// The drives of the demo network.
struct DemoDrive {
    uint8_t node;
    uint16_t drive_type;
};
constexpr DemoDrive kDemoDrives[] = {{1, 1}, {2, 3}, {3, 4}};

// Prints one step and its result code; true when the result is `success`.
bool step(const char* what, uint16_t result, uint16_t success = 0);

// What a wait for a drive watches as it goes, and prints on its progress line.
enum class Progress { Position, Velocity, Torque };
// Waits until Zephrel_MotorStatus reports all of `statusword_bits` (0x0400 target reached,
// 0x1400 homing attained as well), printing the readout every quarter second on one line;
// false when it did not happen within `seconds`.
bool wait_for_drive(uint8_t board, uint8_t node, uint16_t statusword_bits, Progress progress,
                    double seconds);
// The same for several drives at once, printing their positions.
bool wait_for_drives(uint8_t board, const uint8_t* nodes, uint8_t count,
                     uint16_t statusword_bits, double seconds);
// Lets the motion go on for a while; the recording keeps running.
void pause_for(double seconds);

// The recording of the demo: the frame trace of every frame the master sends and receives
// (set up before the master, since the board's network writes it from its start) and a CSV of
// every axis' position, velocity and torque over time, sampled from the simulated drives while
// the demo runs, each sample labelled with the part of the demo under way and with what
// happened to a drive since the sample before (a fault, a reset, a power cycle).
void prepare_recording(const char* folder);
bool start_recording(uint8_t board);
void record_phase(const char* phase);
// `event` names the node and what happened to it, without commas.
void record_event(const std::string& event);
bool finish_recording();

// Adds the demo drives, initialises them, switches them on and reads their status, position,
// velocity and torque.
bool demo_drives(uint8_t board);
// Moves each demo drive in every single-axis mode, each move waited for through
// Zephrel_MotorStatus, homes the drives and stops them.
bool demo_motion(uint8_t board);
// Sets the first two demo drives up for SYNC moves, moves them together and stops them.
bool demo_sync(uint8_t board);
// Prepares the first two demo drives for interpolated motion, streams a line move and a circle
// of the two, and stops.
bool demo_ip(uint8_t board);
// Faults in two demo drives: they show in the status and the alarm readout, and clear with
// Zephrel_ResetAlarm and Zephrel_Servo_Reset.
bool demo_faults(uint8_t board);
// Power-cycles the third demo drive; the library configures it again by itself when it boots,
// and it is homed and moved again.
bool demo_power_cycle(uint8_t board);
// Closes the demo drives; runs last, before the master is shut down.
bool demo_drives_close(uint8_t board);
