// The typical use of the library, step by step, against the simulated CANopen master and its
// simulated CiA 402 drives. Writes the frame trace (frames.log) and every axis' position and
// velocity over time (axes.csv) into the folder given as its argument (default: the current
// one); tools/demo.sh draws the plot of the CSV.
#include "demo_steps.h"
#include "sim_master.h"
#include "zephrel.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The demo drives the simulated network's controls and moves its axes tens of thousands of
// increments in every mode: it runs on the simulated network only, never on real drives.
bool on_simulated_network()
{
    char interface_name[64] = {};
    NimbrelSim_BoardInterface(kDemoBoard, interface_name, sizeof interface_name);
    if (std::strcmp(interface_name, "virtual") == 0) {
        return true;
    }
    std::fprintf(stderr,
                 "zephrel_demo: board %u is set to the CAN interface \"%s\" "
                 "(ZEPHREL_CAN_INTERFACE); the demo runs only on the simulated network: it "
                 "moves axes far and drives the simulator's controls. For real drives see "
                 "zephrel_read_drives.\n",
                 kDemoBoard, interface_name);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!on_simulated_network()) {
        return 2;
    }
    const char* folder = argc > 1 ? argv[1] : ".";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    prepare_recording(folder);

    uint16_t version = 0;
    bool ok = step("Zephrel_DLLVersion", Zephrel_DLLVersion(&version), ZEPHREL_VERSION);
    std::printf("  library version %u.%u.%u.%u\n", (version >> 12) & 0xF, (version >> 8) & 0xF,
                (version >> 4) & 0xF, version & 0xF);

    ok &= step("Zephrel_InitMaster(NimbrelW, board 0)",
               Zephrel_InitMaster(ZEPHREL_MASTER_NIMBRELW, kDemoBoard, 0));
    start_recording(kDemoBoard);

    ok &= demo_drives(kDemoBoard);
    ok &= demo_motion(kDemoBoard);
    ok &= demo_sync(kDemoBoard);
    ok &= demo_ip(kDemoBoard);
    ok &= demo_faults(kDemoBoard);
    ok &= demo_power_cycle(kDemoBoard);
    ok &= demo_drives_close(kDemoBoard);

    ok &= step("Zephrel_ShutdownMaster(board 0)", Zephrel_ShutdownMaster(kDemoBoard));
    ok &= finish_recording();

    std::printf("%s\n", ok ? "demo finished" : "demo finished with failures");
    return ok ? 0 : 1;
}
