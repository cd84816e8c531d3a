// Real-time scheduling where the process may have it. A master's timer thread that the kernel
// puts behind every busy process of the machine misses its SYNC deadlines; SCHED_FIFO puts it
// ahead of them. Without the right to it (no CAP_SYS_NICE, RLIMIT_RTPRIO 0) the thread keeps
// normal scheduling and runs on: the master works the same, only less punctually.
#pragma once

#include <cstdint>

namespace zephrel::canopen::master {

// The calling thread under SCHED_FIFO at `priority`, kept within what the system allows; 0
// leaves it as it is. True when the thread now runs under SCHED_FIFO.
bool request_fifo_scheduling(std::uint32_t priority);

// Locks the process's present and future memory, so that no page fault of a swapped-out page
// stalls a timed thread; only where the process may lock without limit (root, or an unlimited
// RLIMIT_MEMLOCK), as a limited lock makes later allocations fail. True when locked.
bool lock_process_memory();

}  // namespace zephrel::canopen::master
