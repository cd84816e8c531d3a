// Waiting for what the simulated network's own threads do: in real time, but without a fixed
// sleep, until the condition holds or the limit passed.
#pragma once

#include <chrono>
#include <thread>

namespace zephrel::testing {

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zephrel::testing
