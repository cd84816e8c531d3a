// The names of one master library variant's exports. Its sources are built twice: with
// ZEPHREL_MASTER_VARIANT 1 into libTolvane.so / Tolvane.DLL (operations Tolvane_..., controls
// TolvaneSim_...), with 3 into libNimbrelW.so / NimbrelW.DLL (Nimbrel_..., NimbrelSim_...).
#pragma once

#include "master_interface/master_operations.h"

// Without an explicit export on Windows the linker would export every global symbol of the DLL,
// the statically linked C++ runtime included.
#if defined(_WIN32)
#define ZEPHREL_MASTER_EXPORT extern "C" __declspec(dllexport)
#else
#define ZEPHREL_MASTER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if ZEPHREL_MASTER_VARIANT == 1
#define ZEPHREL_MASTER_NAME(name) Tolvane_##name
#define ZEPHREL_CONTROL_NAME(name) TolvaneSim_##name
#elif ZEPHREL_MASTER_VARIANT == 3
#define ZEPHREL_MASTER_NAME(name) Nimbrel_##name
#define ZEPHREL_CONTROL_NAME(name) NimbrelSim_##name
#else
#error "ZEPHREL_MASTER_VARIANT must be 1 or 3"
#endif

// The head of an operation's definition; its parameters must be those of its declaration in
// master_operations.h, or the C function is declared twice with different types.
#define SIM_OPERATION(name)                                                   \
    ZEPHREL_MASTER_EXPORT zephrel::master_interface::u16 ZEPHREL_MASTER_CALL \
        ZEPHREL_MASTER_NAME(name)
#define SIM_CONTROL(name) ZEPHREL_MASTER_EXPORT auto ZEPHREL_CONTROL_NAME(name)
