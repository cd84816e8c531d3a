# What both Windows cross builds share; included by the per-architecture toolchain files after
# they set ZEPHREL_MINGW_TRIPLET and ZEPHREL_WINDOWS_CPU_FLAGS.
set(CMAKE_C_COMPILER ${ZEPHREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEPHREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEPHREL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZEPHREL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_C_FLAGS_INIT "${ZEPHREL_WINDOWS_CPU_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${ZEPHREL_WINDOWS_CPU_FLAGS}")
# -static links libgcc, libstdc++ and winpthread into each DLL and program, so a
# Windows machine needs nothing beside them.
set(ZEPHREL_WINDOWS_STATIC_RUNTIME "-static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${ZEPHREL_WINDOWS_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${ZEPHREL_WINDOWS_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${ZEPHREL_WINDOWS_STATIC_RUNTIME}")

# Test programs and tools built here run through Wine, by way of tools/wine-run.sh: it starts a
# program once more when Wine could not start it at all, as happens now and then on a busy
# machine before any of the program's code runs.
find_program(ZEPHREL_WINE wine REQUIRED)
get_filename_component(ZEPHREL_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../../tools/wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEPHREL_WINE_RUN} ${ZEPHREL_WINE})

# Where tools/build-gtest-windows.sh installed GoogleTest for this architecture (or any other
# prefix of Windows libraries); searched like the compiler's own folder.
set(ZEPHREL_WINDOWS_PREFIX "" CACHE PATH "Prefix of Windows libraries such as GoogleTest")
if(ZEPHREL_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ZEPHREL_WINDOWS_PREFIX})
endif()
