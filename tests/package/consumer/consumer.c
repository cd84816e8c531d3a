/* Initialises and shuts down a board on the simulated master installed with the package. */
#include "zephrel.h"

#include <stdio.h>

int main(void)
{
    uint16_t version = 0;
    if (Zephrel_DLLVersion(&version) != ZEPHREL_VERSION) {
        return 1;
    }
    if (Zephrel_InitMaster(ZEPHREL_MASTER_NIMBRELW, 0, 0) != ZEPHREL_OK) {
        return 2;
    }
    if (Zephrel_ShutdownMaster(0) != ZEPHREL_OK) {
        return 3;
    }
    printf("consumer: version 0x%04X, board initialised and shut down\n", version);
    return 0;
}
