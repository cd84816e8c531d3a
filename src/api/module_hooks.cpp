// The load and unload hooks of the shared library; the unit tests call the same functions
// themselves instead.
#include "api/library_lifecycle.h"

#if defined(_WIN32)
#include "platform/win32/platform_win32.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        zephrel::platform::win32::set_module(module);
        zephrel::api::library_load();
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // FreeLibrary: stop what runs and release the master libraries. At process end
        // (reserved not null) every other thread is gone and the loader lock is held: waiting
        // for a worker or unloading a library from here could only hang or crash.
        zephrel::api::library_unload();
    }
    return TRUE;
}
#else
namespace {

__attribute__((constructor)) void on_library_load()
{
    zephrel::api::library_load();
}

__attribute__((destructor)) void on_library_unload()
{
    zephrel::api::library_unload();
}

}  // namespace
#endif
