// Win32 and Windows CE specifics of the platform layer that the DLL entry point needs.
#pragma once

#include <windows.h>

namespace zephrel::platform::win32 {

// The library's own module, from DllMain; its folder is searched first for master libraries.
void set_module(HINSTANCE module);

}  // namespace zephrel::platform::win32
