// The load and unload hooks of the shared library; the unit tests call the same functions
// themselves instead.
#include "api/library_lifecycle.h"

#if defined(_WIN32)
#include "platform/win32/platform_win32.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        zephrel::platform::win32::set_module(module);
        zephrel::api::library_load();
    } else if (reason == DLL_PROCESS_DETACH) {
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
