#include "canopen/master/realtime.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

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
    return mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
}

}  // namespace zephrel::canopen::master
