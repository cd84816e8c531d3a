// Single-axis moves of the simulated drives, commanded and watched through the library.
#include "e2e_fixture.h"

namespace zephrel::testing {
namespace {

TEST_F(EndToEndTest, AProfilePositionMoveOfEveryDriveTypeReachesItsTargetAndSaysSo)
{
    start({{11, 0}, {12, 1}, {13, 2}, {14, 3}, {15, 4}});
    for (const Drive& drive : drives_) {
        const std::int32_t target = 10000 + 1000 * drive.drive_type;
        ASSERT_EQ(Zephrel_PP_MotionMove(kBoard, drive.node, 0, 1, target, 40000, 10000, 40000),
                  ZEPHREL_OK)
            << "type " << drive.drive_type;
    }
    for (const Drive& drive : drives_) {
        const std::int32_t target = 10000 + 1000 * drive.drive_type;
        EXPECT_TRUE(eventually([&] {
            return reports(drive.node, kTargetReached) && position(drive.node) == target;
        })) << "type " << drive.drive_type;
        EXPECT_EQ(position(drive.node), target) << "type " << drive.drive_type;
        EXPECT_EQ(drive_state(drive.node).position, target) << "the drive stands there";
    }
}

TEST_F(EndToEndTest, HomingOnTheCurrentPositionMakesItTheHomePosition)
{
    start({{16, 3}, {17, 4}});
    for (const Drive& drive : drives_) {
        ASSERT_EQ(Zephrel_PP_MotionMove(kBoard, drive.node, 0, 1, 7000, 40000, 10000, 40000),
                  ZEPHREL_OK);
    }
    for (const Drive& drive : drives_) {
        ASSERT_TRUE(eventually(
            [&] { return reports(drive.node, kTargetReached) && position(drive.node) == 7000; }));
        ASSERT_EQ(position(drive.node), 7000);
        ASSERT_EQ(Zephrel_HM_HomeMove(kBoard, drive.node, 35, 1000, 100, 10000), ZEPHREL_OK);
    }
    for (const Drive& drive : drives_) {
        EXPECT_TRUE(eventually([&] {
            return reports(drive.node, kTargetReached | kHomingAttained) &&
                   position(drive.node) == 0;
        }))
            << "type " << drive.drive_type;
        EXPECT_EQ(position(drive.node), 0) << "type " << drive.drive_type;
        EXPECT_EQ(drive_state(drive.node).position, 0.0);
    }
}

}  // namespace
}  // namespace zephrel::testing
