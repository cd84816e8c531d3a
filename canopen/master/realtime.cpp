#include "canopen/master/realtime.h"

#if defined(_WIN32)

namespace zephrel::canopen::master {

// Windows has neither SCHED_FIFO nor a lock of all the process's memory: the timer threads keep
// their normal priority, as where the right to real-time scheduling is missing.
bool request_fifo_scheduling(std::uint32_t)
{
    return false;
}

bool lock_process_memory()
{
    return false;
}

}  // namespace zephrel::canopen::master

#else

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace zephrel::canopen::master {

bool request_fifo_scheduling(std::uint32_t priority)
{
    if (priority == 0) {
        return false;
    }
    const int lowest = sched_get_priority_min(SCHED_FIFO);
    const int highest = sched_get_priority_max(SCHED_FIFO);
    sched_param parameter{};
    parameter.sched_priority =
        static_cast<int>(std::clamp<std::uint32_t>(priority, static_cast<std::uint32_t>(lowest),
                                                   static_cast<std::uint32_t>(highest)));
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
}

bool lock_process_memory()
{
    // Under a limited RLIMIT_MEMLOCK, MCL_FUTURE makes every allocation past the limit fail,
    // which would end the process on its next growth: only a process that may lock without
    // limit (unlimited, or privileged as root is) locks at all.
    rlimit limit{};
    const bool unlimited = getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
    if (!unlimited && geteuid() != 0) {
        return false;
    }
    return mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
}

}  // namespace zephrel::canopen::master

#endif
