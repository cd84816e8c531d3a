// Real-time scheduling where the process may have it. A thread that the kernel puts behind every
// busy process of the machine misses its deadlines: a master's timer thread its SYNCs, a virtual
// bus its frames' ends. SCHED_FIFO puts it ahead of them. Without the right to it (no
// CAP_SYS_NICE, RLIMIT_RTPRIO 0) the thread keeps normal scheduling and runs on: everything works
// the same, only less punctually.
#pragma once

#include <cstdint>

namespace zephrel::canopen::can {

// The calling thread under SCHED_FIFO at `priority`, kept within what the system allows; 0
// leaves it as it is. True when the thread now runs under SCHED_FIFO.
bool request_fifo_scheduling(std::uint32_t priority);

// The priority one step above `priority` (0 stays 0: no real-time scheduling), capped at the
// highest SCHED_FIFO priority: for the threads that stand for the wire and the devices on it,
// which must never be the ones a master's thread at `priority` starves.
std::uint32_t priority_above(std::uint32_t priority);

// Names the calling thread (at most 15 characters are kept), as `ps -L` and `top -H` show it;
// nothing where threads have no names.
void name_this_thread(const char* name);

// Locks the process's present and future memory, so that no page fault of a swapped-out page
// stalls a timed thread; only where the process may lock without limit (root, or an unlimited
// RLIMIT_MEMLOCK), as a limited lock makes later allocations fail. True when locked.
bool lock_process_memory();

}  // namespace zephrel::canopen::can
