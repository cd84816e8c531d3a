// The load and unload hooks of the shared library; the unit tests call the same functions
// themselves instead.
#include "frame/library_lifecycle.h"

#if defined(_WIN32)
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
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
