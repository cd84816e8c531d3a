#include "stress_load.h"

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace zephrel::bench {

bool StressLoad::start()
{
    if (pid_ > 0) {
        return true;
    }
    // --cpu 0: one worker per online core.
    char program[] = "stress-ng";
    char cpu[] = "--cpu";
    char all[] = "0";
    char quiet[] = "--quiet";
    char* arguments[] = {program, cpu, all, quiet, nullptr};
    // The load runs under normal scheduling even when the benchmark runs under SCHED_FIFO
    // (chrt): a real-time stress-ng on every core would hold the whole machine.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        return false;
    }
    sched_param normal{};
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSCHEDULER);
    posix_spawnattr_setschedpolicy(&attributes, SCHED_OTHER);
    posix_spawnattr_setschedparam(&attributes, &normal);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, program, nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        return false;
    }
    // A missing program shows as a child that has already exited.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        return false;
    }
    pid_ = pid;
    return true;
}

void StressLoad::stop()
{
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace zephrel::bench
