#include "api/library_lifecycle.h"

#include "frame/globals.h"
#include "ip/ip_controller.h"
#include "master/master_loader.h"

namespace zephrel::api {

void library_load()
{
    frame::globals().reset();
    ip::controller().reset();
}

void library_unload()
{
    // The worker runs code that calls into the master libraries; it must be gone before they are.
    ip::stop_interpolation();
    // Every worker thread still held returns before the master libraries go: one given up at
    // a stop, or one that ended by itself.
    ip::controller().join_workers();
    ip::destroy_controller();
    master::release_master_libraries();
}

}  // namespace zephrel::api
