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
    // A worker that ended by itself still holds its thread handle.
    ip::controller().forget_worker();
    master::release_master_libraries();
}

}  // namespace zephrel::api
