// The typical use of the library, step by step, against the simulated CANopen master.
#include "demo_steps.h"
#include "zephrel.h"

#include <cstdio>

int main()
{
    constexpr uint8_t kBoard = 0;

    uint16_t version = 0;
    bool ok = step("Zephrel_DLLVersion", Zephrel_DLLVersion(&version), ZEPHREL_VERSION);
    std::printf("  library version %u.%u.%u.%u\n", (version >> 12) & 0xF, (version >> 8) & 0xF,
                (version >> 4) & 0xF, version & 0xF);

    ok = step("Zephrel_InitMaster(NimbrelW, board 0)",
              Zephrel_InitMaster(ZEPHREL_MASTER_NIMBRELW, kBoard, 0)) && ok;

    ok = demo_drives(kBoard) && ok;

    ok = demo_motion(kBoard) && ok;

    ok = demo_sync(kBoard) && ok;

    ok = demo_ip(kBoard) && ok;

    ok = demo_drives_close(kBoard) && ok;

    ok = step("Zephrel_ShutdownMaster(board 0)", Zephrel_ShutdownMaster(kBoard)) && ok;

    std::printf("%s\n", ok ? "demo finished" : "demo finished with failures");
    return ok ? 0 : 1;
}
