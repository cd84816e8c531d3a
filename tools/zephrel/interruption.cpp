#include "interruption.h"

#include <atomic>
#include <csignal>

namespace zephrel::cli {
namespace {

std::atomic<bool> noted{false};

extern "C" void note_interrupt(int)
{
    noted.store(true, std::memory_order_relaxed);
}

}  // namespace

void catch_interrupts()
{
    std::signal(SIGINT, note_interrupt);
    std::signal(SIGTERM, note_interrupt);
}

bool interrupted()
{
    return noted.load(std::memory_order_relaxed);
}

void clear_interrupt()
{
    noted.store(false, std::memory_order_relaxed);
}

}  // namespace zephrel::cli
