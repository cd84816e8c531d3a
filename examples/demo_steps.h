// The demo in parts: each part shows one area of the library on the simulated master and
// returns false when a step failed. main() runs them in the order an application would.
#pragma once

#include <cstdint>

// Prints one step and its result code; true when the result is `success`.
bool step(const char* what, uint16_t result, uint16_t success = 0);
