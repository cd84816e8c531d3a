# Cross build for x86_64 Windows with Debian's mingw-w64 compilers (posix thread model, so
# std::thread and std::mutex exist).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZEPHREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(ZEPHREL_WINDOWS_CPU_FLAGS "" CACHE STRING "Code generation flags of the 64-bit Windows build")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
