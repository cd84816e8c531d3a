#include "canopen/can/realtime.h"

#if defined(_WIN32)

namespace zephrel::canopen::can {

// Windows has neither SCHED_FIFO nor a lock of all the process's memory: the timed threads keep
// their normal priority, as where the right to real-time scheduling is missing.
bool request_fifo_scheduling(std::uint32_t)
{
    return false;
}

std::uint32_t priority_above(std::uint32_t priority)
{
    return priority == 0 ? 0 : priority + 1;
}

void name_this_thread(const char*) {}

bool lock_process_memory()
{
    return false;
}

}  // namespace zephrel::canopen::can

#else

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace zephrel::canopen::can {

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

std::uint32_t priority_above(std::uint32_t priority)
{
    if (priority == 0) {
        return 0;
    }
    const auto highest = static_cast<std::uint32_t>(sched_get_priority_max(SCHED_FIFO));
    return std::min(priority, highest - 1) + 1;
}

void name_this_thread(const char* name)
{
#if defined(__linux__)
    char kept[16] = {};
    std::strncpy(kept, name, sizeof kept - 1);
    pthread_setname_np(pthread_self(), kept);
#else
    (void)name;
#endif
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

}  // namespace zephrel::canopen::can

#endif
