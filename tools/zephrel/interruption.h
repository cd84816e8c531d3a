// Ctrl-C (SIGINT) and SIGTERM noted instead of ending the process at once, so that a command
// can leave the drives in order: a wait for a moving drive stops it, a watch ends its line.
#pragma once

namespace zephrel::cli {

// From now on an interrupt is noted, not fatal.
void catch_interrupts();
bool interrupted();
// Forgets an interrupt that was noted: a session goes on after the command it interrupted.
void clear_interrupt();

}  // namespace zephrel::cli
