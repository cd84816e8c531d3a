// Ctrl-C (SIGINT, and SIGTERM; Ctrl-C, Ctrl-Break and the console's closing on Windows) noted
// instead of ending the process at once, so that a command can leave the drives in order: a
// wait for a moving drive stops it, a watch ends its line. Each platform catches them its own
// way (interruption_posix.cpp, interruption_win32.cpp).
#pragma once

namespace zephrel::cli {

// From now on an interrupt is noted, not fatal.
void catch_interrupts();
bool interrupted();
// Forgets an interrupt that was noted: a session goes on after the command it interrupted.
void clear_interrupt();

// What the platform's handler does on an interrupt; safe in a signal handler.
void note_interrupt();

}  // namespace zephrel::cli
