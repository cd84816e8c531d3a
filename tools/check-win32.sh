#!/usr/bin/env bash
# Compiles the Win32 platform layer and the DLL entry point with a MinGW cross compiler, so the
# Windows port keeps building while development happens on Linux. Needs g++-mingw-w64-i686.
set -euo pipefail
cd "$(dirname "$0")/../src"
compiler=${CXX_WIN32:-i686-w64-mingw32-g++}
for source in platform/win32/platform_win32.cpp api/module_hooks.cpp; do
  "$compiler" -std=c++17 -Wall -Wextra -Werror -D_WIN32_WINNT=0x0601 -I. -I../include \
    -c "$source" -o /dev/null
done
echo "Win32 platform layer compiles"
