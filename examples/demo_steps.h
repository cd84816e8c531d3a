// The demo in parts: each part shows one area of the library on the simulated master and
// returns false when a step failed. main() runs them in the order an application would.
#pragma once

#include <cstdint>

constexpr uint8_t kDemoBoard = 0;

// The drives of the demo network.
struct DemoDrive {
    uint8_t node;
    uint16_t drive_type;
};
constexpr DemoDrive kDemoDrives[] = {{1, 1}, {2, 3}, {3, 4}};

// Prints one step and its result code; true when the result is `success`.
bool step(const char* what, uint16_t result, uint16_t success = 0);

// Adds the demo drives, initialises them, switches them on and reads their status, position,
// velocity and torque.
bool demo_drives(uint8_t board);
// Sets the first two demo drives up for SYNC moves, moves them together and stops them.
bool demo_sync(uint8_t board);
// Prepares the first two demo drives for interpolated motion, streams a line move and a path
// move of the two, stops, and prints the set-points the simulated master sent to each.
bool demo_ip(uint8_t board);
// Closes the demo drives; runs last, before the master is shut down.
bool demo_drives_close(uint8_t board);
// Moves each demo drive in every single-axis mode, then stops it; the drives must be added,
// initialised and switched on.
bool demo_motion(uint8_t board);
