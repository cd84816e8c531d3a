// Which CAN interface each board's network stands on, and what a board whose interface cannot
// be opened answers: InitMaster says why on standard error, and the board stays uninitialised.
#include "library_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace zephrel::testing {
namespace {

using BoardInterfaceTest = LibraryTest;

TEST_F(BoardInterfaceTest, AMissingInterfaceFailsInitMasterAndNoDriveCanBeAddedOnIt)
{
    nimbrel().configure("zephrel-none0", 0, 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Zephrel_InitMaster(ZEPHREL_MASTER_NIMBRELW, 0, 0), SIM_ERR_NO_INTERFACE);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "zephrel-none0: no such CAN interface\n");

    EXPECT_EQ(Zephrel_AddMotor(0, 1, 0, 0, 1), SIM_ERR_BOARD);
    EXPECT_EQ(traffic(), (std::vector<std::string>{"InitMaster(0, 0, 0x0, 1) = 31",
                                                   "AddNode(0, 1, 1, 0, 0, 1) = 1"}));
    EXPECT_EQ(nimbrel().board_interface(0), "zephrel-none0");
    SimCanStatus status{};
    EXPECT_FALSE(nimbrel().can_status(0, status)) << "the board has no network";
}

// One interface serves every board; a list gives each board its entry, and none beyond it.
TEST_F(BoardInterfaceTest, EachBoardTakesItsEntryOfTheInterfaceList)
{
    const struct {
        const char* configured;
        std::uint8_t board;
        const char* interface;
        std::uint16_t result;
        const char* reason;
    } boards[] = {
        {"virtual, lo", 0, "virtual", ZEPHREL_OK, ""},
        {"virtual, lo", 1, "lo", SIM_ERR_NO_INTERFACE, "lo: not a CAN interface\n"},
        {"virtual, lo", 2, "", SIM_ERR_NO_INTERFACE,
         "board 2: no CAN interface set for it (interfaces: virtual, lo)\n"},
        {"zephrel-none0", 3, "zephrel-none0", SIM_ERR_NO_INTERFACE,
         "zephrel-none0: no such CAN interface\n"},
        {"virtual", 4, "virtual", ZEPHREL_OK, ""},
    };
    for (const auto& b : boards) {
        nimbrel().configure(b.configured, 0, 0);
        EXPECT_EQ(nimbrel().board_interface(b.board), b.interface) << "board " << int(b.board);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Zephrel_InitMaster(ZEPHREL_MASTER_NIMBRELW, b.board, 0), b.result)
            << "board " << int(b.board);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), b.reason) << "board " << int(b.board);
    }
    SimCanStatus status{};
    ASSERT_TRUE(nimbrel().can_status(0, status));
    EXPECT_EQ(status.is_virtual, 1);
    EXPECT_EQ(status.state, 0);
    EXPECT_EQ(status.error_frames, 0u);
}

}  // namespace
}  // namespace zephrel::testing
