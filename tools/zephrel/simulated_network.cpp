#include "simulated_network.h"

#include "arguments.h"
#include "loaded_master_library.h"
#include "printable_excerpt.h"
#include "sim_master.h"
#include "zephrel.h"

#include <sstream>

namespace zephrel::cli {
namespace {

using SetDriveType = int (*)(std::uint8_t, std::uint8_t, std::uint16_t);
using SetDefaultNodes = int (*)(std::uint16_t);

template <typename Function>
Function control(void* library, std::uint8_t master_type, const char* name)
{
    const std::string prefix = master_type == ZEPHREL_MASTER_TOLVANE ? "TolvaneSim_" : "NimbrelSim_";
    return reinterpret_cast<Function>(exported_function(library, (prefix + name).c_str()));
}

std::uint16_t parse_kind(const std::string& word)
{
    if (word == "any") {
        return SIM_DRIVE_ANY_TYPE;
    }
    if (word == "generic") {
        return SIM_NODE_GENERIC;
    }
    return static_cast<std::uint16_t>(parse_number(word, "the simulated drive type", 0, 4));
}

}  // namespace

std::vector<SimulatedDrive> default_simulated_drives()
{
    return {{1, 1}, {2, 3}, {3, 4}};
}

std::vector<SimulatedDrive> parse_simulated_drives(const std::string& text)
{
    std::vector<SimulatedDrive> drives;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos) {
            throw UsageError("a simulated drive is NODE:TYPE, not '" +
                             printable_excerpt(item) + "'");
        }
        const auto node = static_cast<std::uint8_t>(
            parse_number(item.substr(0, colon), "the simulated drive's node", 1, 127));
        drives.push_back({node, parse_kind(item.substr(colon + 1))});
    }
    return drives;
}

std::string place_simulated_drives(std::uint8_t master_type, std::uint8_t board,
                                   const std::vector<SimulatedDrive>& drives)
{
    void* library = loaded_master_library(master_type);
    const auto set_drive_type =
        library != nullptr ? control<SetDriveType>(library, master_type, "SetDriveType") : nullptr;
    const auto set_default_nodes =
        library != nullptr ? control<SetDefaultNodes>(library, master_type, "SetDefaultNodes")
                           : nullptr;
    if (set_drive_type == nullptr || set_default_nodes == nullptr) {
        return "the master library offers no simulated network to put drives on";
    }
    set_default_nodes(SIM_NODE_NONE);
    for (const SimulatedDrive& drive : drives) {
        if (set_drive_type(board, drive.node, drive.kind) == 0) {
            return "the simulated network takes no drive of kind " + std::to_string(drive.kind) +
                   " at node " + std::to_string(drive.node);
        }
    }
    return "";
}

}  // namespace zephrel::cli
