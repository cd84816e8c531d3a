#include "drive/event_handlers.h"
#include "frame/globals.h"
#include "master/dispatch.h"
#include "master/handler_calls.h"

namespace zephrel::drive {

void ZEPHREL_MASTER_CALL nmt_error_handler()
{
    const master::HandlerCall call;
    if (!call.admitted()) {
        return;
    }
    master::u8 board = 0;
    master::u8 node = 0;
    master::u8 state = 0;
    // Neither the board nor the state matters: any NMT error makes the node not ready.
    if (master::GetNMTError(&board, &node, &state) == 0) {
        frame::globals().ready.set(node, 0);
    }
}

}  // namespace zephrel::drive
