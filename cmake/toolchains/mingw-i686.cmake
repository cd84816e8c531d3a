# Cross build for 32-bit x86 Windows with Debian's mingw-w64 compilers (posix thread model, so
# std::thread and std::mutex exist). The default CPU is an i686 without SSE2: controllers of this
# class often have only the x87 unit, and every result must be the same there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(ZEPHREL_MINGW_TRIPLET i686-w64-mingw32)
set(ZEPHREL_WINDOWS_CPU_FLAGS "-march=i686 -mfpmath=387" CACHE STRING
    "Code generation flags of the 32-bit Windows build")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
