#include "demo_steps.h"

#include <cstdio>

bool step(const char* what, uint16_t result, uint16_t success)
{
    std::printf("%-52s -> %u%s\n", what, static_cast<unsigned>(result),
                result == success ? "" : "  (failed)");
    return result == success;
}
