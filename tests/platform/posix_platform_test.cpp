// The shipped POSIX platform's waits, against the monotonic clock: the unit tests run on a
// virtual clock, so only here does a wait have to last as long as it was asked to.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zephrel::testing {
namespace {

TEST(PosixPlatform, SleepLastsAtLeastAsLongAsAskedAndNotMuchLonger)
{
    // The worker's 2 ms pass and a 100 ms wait. The upper bound only has to tell a wait
    // from a hang on a loaded machine.
    for (const std::uint32_t asked_ms : {2u, 100u}) {
        SCOPED_TRACE(asked_ms);
        const auto started = std::chrono::steady_clock::now();
        platform::sleep_ms(asked_ms);
        const auto slept = std::chrono::steady_clock::now() - started;
        EXPECT_GE(slept, std::chrono::milliseconds(asked_ms));
        EXPECT_LT(slept, std::chrono::milliseconds(asked_ms + 2000));
    }
}

}  // namespace
}  // namespace zephrel::testing
