#include "drive/drive_initialisation.h"
#include "drive/event_handlers.h"
#include "drive/registration.h"
#include "frame/globals.h"
#include "master/dispatch.h"
#include "master/handler_calls.h"
#include "od/object_dictionary.h"
#include "platform/platform.h"

namespace zephrel::drive {

namespace {

constexpr std::uint32_t kReAddWaitMs = 10;

}  // namespace

void ZEPHREL_MASTER_CALL boot_up_handler()
{
    const master::HandlerCall call;
    if (!call.admitted()) {
        return;
    }
    master::u8 board = 0;
    master::u8 node = 0;
    if (master::GetBootUpNodeAfterAdd(&board, &node) != 0) {
        return;
    }
    od::forget_operation_mode(node);
    auto& globals = frame::globals();
    // The boot-up that answers the library's own reset: the reset initialises the drive itself.
    if (globals.reset_pending.get(node) == 1) {
        globals.reset_pending.set(node, 0);
        return;
    }
    if (master::RemoveNode(board, node, master::kBlock) != 0) {
        return;
    }
    platform::sleep_ms(kReAddWaitMs);
    // With the parameters of the most recent registration, whichever node that was for.
    if (master::AddNode(board, node, kAddNodeMode, globals.add_node_p1.load(),
                        globals.add_node_p2.load(), master::kBlock) != 0) {
        return;
    }
    init_motor(board, node, globals.saved_event_time.load());
}

}  // namespace zephrel::drive
