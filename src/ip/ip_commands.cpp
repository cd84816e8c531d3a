// The interpolated motion commands: the two moves build a command, queue it and make sure a
// worker streams it; the stop asks the streaming to end and clears the sync group.
#include "frame/globals.h"
#include "ip/batch_sizes.h"
#include "ip/ip_controller.h"
#include "ip/line_command.h"
#include "ip/path_command.h"
#include "master/dispatch.h"
#include "platform/platform.h"
#include "zephrel.h"

#include <algorithm>
#include <memory>
#include <new>

namespace zephrel::ip {

namespace {

// The master library holds on to what it has been given for a while after a stop request.
constexpr std::uint32_t kStopClearDelayMs = 500;
constexpr std::uint8_t kSyncGroupClearMode = 1;

// Commands of more axes than a batch can carry, and axis lists that cannot be read, are
// refused before anything is queued.
bool streamable(std::uint8_t axis_count, const void* nodes, const void* per_axis)
{
    return axis_count != 0 && axis_count <= kMaxStreamedAxes && nodes != nullptr &&
           per_axis != nullptr;
}

bool queue_full()
{
    return controller().queue().count() >= kQueueSlots;
}

std::uint16_t queue_and_stream(std::unique_ptr<IPCommand> command)
{
    if (const std::uint16_t result = controller().queue_command(command)) {
        return result;
    }
    if (!IsIPThreadRunning()) {
        StartIPThread();
    }
    return ZEPHREL_OK;
}

}  // namespace

}  // namespace zephrel::ip

using namespace zephrel;

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL
Zephrel_IP_LineMove(uint8_t board, uint8_t axis_count, const uint8_t* nodes, const int32_t* targets,
                    const uint8_t* target_modes, uint32_t speed, uint32_t acceleration_time,
                    uint32_t deceleration_time, uint8_t reserved)
{
    if (!ip::streamable(axis_count, nodes, targets) || target_modes == nullptr) {
        return ZEPHREL_ERR_BAD_ARGUMENT;
    }
    if (ip::queue_full()) {
        return ZEPHREL_ERR_QUEUE_FULL;
    }
    auto command = std::unique_ptr<ip::LineCommand>(new (std::nothrow) ip::LineCommand);
    if (!command) {
        return ZEPHREL_ERR_BAD_ARGUMENT;
    }
    command->board = board;
    command->axis_count = axis_count;
    std::copy(nodes, nodes + axis_count, command->nodes.begin());
    std::copy(targets, targets + axis_count, command->targets.begin());
    std::copy(target_modes, target_modes + axis_count, command->target_modes.begin());
    command->speed = speed;
    command->acceleration_ms = acceleration_time;
    command->deceleration_ms = deceleration_time;
    command->reserved = reserved;
    return ip::queue_and_stream(std::move(command));
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_IP_PathMove(
    uint8_t board, uint8_t axis_count, const uint8_t* nodes, const uint8_t* point_modes,
    uint32_t point_count, const int32_t* points, uint8_t reserved)
{
    if (!ip::streamable(axis_count, nodes, point_modes) ||
        (points == nullptr && point_count != 0)) {
        return ZEPHREL_ERR_BAD_ARGUMENT;
    }
    if (ip::queue_full()) {
        return ZEPHREL_ERR_QUEUE_FULL;
    }
    std::unique_ptr<ip::PathCommand> command = ip::PathCommand::create(axis_count, point_count);
    if (!command) {
        return ZEPHREL_ERR_BAD_ARGUMENT;
    }
    command->board = board;
    command->axis_count = axis_count;
    std::copy(nodes, nodes + axis_count, command->nodes.begin());
    std::copy(point_modes, point_modes + axis_count, command->point_modes.begin());
    for (std::size_t axis = 0; axis < axis_count; ++axis) {
        std::copy(points + axis * point_count, points + (axis + 1) * point_count,
                  command->points(axis));
    }
    command->reserved = reserved;
    return ip::queue_and_stream(std::move(command));
}

extern "C" ZEPHREL_API uint16_t ZEPHREL_CALL Zephrel_IP_Stop(uint8_t board, int32_t stop_time)
{
    ip::IPControlRecord& control = ip::controller().control();
    control.stop_time.store(stop_time);
    control.stop_request.store(1);
    platform::sleep_ms(ip::kStopClearDelayMs);
    master::SyncGroupClear(board, ip::kSyncGroupClearMode);
    return ZEPHREL_OK;
}
