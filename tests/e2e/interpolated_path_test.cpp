// An interpolated path streamed to two simulated drives: each takes one set-point per cycle
// at the SYNCs, never runs dry while the stream lasts, and ends where the path ends.
#include "e2e_fixture.h"

#include <cmath>
#include <thread>

namespace zephrel::testing {
namespace {

TEST_F(EndToEndTest, AnInterpolatedPathIsFollowedCycleByCycleWithoutUnderrun)
{
    start({{31, 1}, {32, 3}});
    const std::uint8_t nodes[2] = {31, 32};
    for (const std::uint8_t node : nodes) {
        ASSERT_EQ(Zephrel_IPInitial(kBoard, node), ZEPHREL_OK);
    }
    // A quarter of a sine on the first axis, a ramp on the second, as changes per cycle.
    constexpr std::uint32_t kPoints = 300;
    std::vector<std::int32_t> points(2 * kPoints);
    std::int32_t ends[2] = {0, 0};
    for (std::uint32_t k = 0; k < kPoints; ++k) {
        const double at = (k + 1.0) / kPoints;
        const auto x = static_cast<std::int32_t>(std::lround(8000.0 * std::sin(at * 1.5707963)));
        points[k] = x - ends[0];
        ends[0] = x;
        points[kPoints + k] = -10;
        ends[1] -= 10;
    }
    const std::uint8_t modes[2] = {0, 0};
    ASSERT_EQ(Zephrel_IP_PathMove(kBoard, 2, nodes, modes, kPoints, points.data(), 0), ZEPHREL_OK);

    const auto taken = [&](std::uint8_t node) { return drive_state(node).interpolation_set_points; };
    ASSERT_TRUE(eventually([&] {
        return sim().sync_group_records(kBoard, 0x200 + nodes[0]).size() >= kPoints &&
               sim().sync_group_counts(kBoard).queued == 0 && taken(nodes[0]) >= kPoints &&
               taken(nodes[1]) >= kPoints;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the last cycle's motion
    for (std::size_t i = 0; i < 2; ++i) {
        const SimDriveState state = drive_state(nodes[i]);
        const auto sent = sim().sync_group_records(kBoard, 0x200 + nodes[i]).size();
        EXPECT_EQ(state.interpolation_set_points, sent) << "one set-point per cycle sent";
        EXPECT_EQ(state.interpolation_underruns, 0u) << "node " << int(nodes[i]);
        EXPECT_EQ(state.position, ends[i]) << "node " << int(nodes[i]);
    }
    EXPECT_EQ(Zephrel_IP_Stop(kBoard, 0), ZEPHREL_OK);
}

}  // namespace
}  // namespace zephrel::testing
