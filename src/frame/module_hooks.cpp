// The load and unload hooks of the shared library; the unit tests call the same functions
// themselves instead.
#include "frame/library_lifecycle.h"

#if defined(_WIN32)
#include "platform/win32/platform_win32.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        zephrel::platform::win32::set_module(module);
        zephrel::frame::library_load();
    } else if (reason == DLL_PROCESS_DETACH) {
        zephrel::frame::library_unload();
    }
    return TRUE;
}
#else
namespace {

__attribute__((constructor)) void on_library_load()
{
    zephrel::frame::library_load();
}

__attribute__((destructor)) void on_library_unload()
{
    zephrel::frame::library_unload();
}

}  // namespace
#endif
