#include "ip/command_queue.h"

#include <gtest/gtest.h>

namespace zephrel::testing {
namespace {

using ip::CommandQueue;
using ip::IPCommand;

// A command that only tells its kind and board apart.
class StubCommand final : public IPCommand {
public:
    StubCommand(std::uint8_t kind, std::uint8_t board_number) : kind_(kind)
    {
        board = board_number;
    }
    std::uint8_t kind() const override { return kind_; }
    void plan(std::uint8_t, const ip::NodeList&, const ip::PositionList&) override {}
    void next_cycle(std::uint16_t*, std::uint8_t*) override {}
    bool advance() override { return true; }
    ip::HandOverState hand_over() override { return {}; }

private:
    std::uint8_t kind_;
};

std::unique_ptr<IPCommand> command_of(std::uint8_t kind, std::uint8_t board)
{
    return std::make_unique<StubCommand>(kind, board);
}

TEST(CommandQueue, KeepsTheOrderOfBothKindsAcrossTheRing)
{
    CommandQueue queue;
    // Three rounds through the 100 slots, mixing the kinds.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 100; ++i) {
            std::unique_ptr<IPCommand> command = command_of(
                i % 2 != 0 ? ip::kPathCommand : ip::kLineCommand, static_cast<std::uint8_t>(i));
            ASSERT_EQ(queue.push(command->kind(), command), ip::kPushed);
            EXPECT_EQ(command, nullptr) << "the queue owns what it took";
        }
        EXPECT_EQ(queue.count(), 100);
        for (int i = 0; i < 100; ++i) {
            std::uint8_t kind = 0;
            std::unique_ptr<IPCommand> command;
            ASSERT_EQ(queue.pop(kind, command), ip::kPopped);
            EXPECT_EQ(kind, i % 2 != 0 ? ip::kPathCommand : ip::kLineCommand);
            EXPECT_EQ(command->kind(), kind);
            EXPECT_EQ(command->board, i);
        }
        EXPECT_EQ(queue.count(), 0);
    }
}

TEST(CommandQueue, AFullQueueAndAnUnknownKindLeaveTheCommandWithTheCaller)
{
    CommandQueue queue;
    for (int i = 0; i < 100; ++i) {
        std::unique_ptr<IPCommand> command = command_of(ip::kLineCommand, 1);
        ASSERT_EQ(queue.push(ip::kLineCommand, command), ip::kPushed);
    }
    std::unique_ptr<IPCommand> extra = command_of(ip::kLineCommand, 2);
    EXPECT_EQ(queue.push(ip::kLineCommand, extra), ip::kQueueFull);
    EXPECT_NE(extra, nullptr);
    EXPECT_EQ(queue.count(), 100);

    CommandQueue empty;
    for (const int kind : {0, 2, 4, 255}) {
        EXPECT_EQ(empty.push(static_cast<std::uint8_t>(kind), extra), ip::kUnknownKind);
        EXPECT_NE(extra, nullptr);
    }
    EXPECT_EQ(empty.count(), 0);
}

TEST(CommandQueue, PopOfAnEmptyQueueLeavesItsOutputsAlone)
{
    CommandQueue queue;
    std::uint8_t kind = 77;
    std::unique_ptr<IPCommand> command = command_of(ip::kLineCommand, 9);
    IPCommand* const before = command.get();
    EXPECT_EQ(queue.pop(kind, command), ip::kQueueEmpty);
    EXPECT_EQ(kind, 77);
    EXPECT_EQ(command.get(), before);
}

}  // namespace
}  // namespace zephrel::testing
