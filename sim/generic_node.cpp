#include "sim/generic_node.h"

namespace zephrel::sim {

namespace {

using canopen::Access;
using canopen::DataType;

struct GenericObject {
    std::uint16_t index;
    std::uint8_t subindex;
    DataType type;
    Access access;
    bool pdo_mappable;
    std::uint32_t value;
};

constexpr std::uint32_t kServoDriveDeviceType = 0x00020192;  // CiA 402, servo drive
constexpr std::uint16_t kErrorField = 0x1003;

constexpr GenericObject kGenericObjects[] = {
    {0x2001, 0x00, DataType::Unsigned16, Access::ReadWrite, true, 0},   // alarm code
    {0x202E, 0x00, DataType::Unsigned16, Access::ReadWrite, true, 0},   // digital outputs
    {0x2102, 0x00, DataType::Unsigned16, Access::ReadWrite, false, 0x0101},  // torque limit control
    {0x2306, 0x00, DataType::Unsigned16, Access::ReadWrite, false, 0x020F},
    {0x6040, 0x00, DataType::Unsigned16, Access::ReadWrite, true, 0},   // controlword
    {0x6041, 0x00, DataType::Unsigned16, Access::ReadOnly, true, 0},    // statusword
    {0x6060, 0x00, DataType::Integer8, Access::ReadWrite, true, 0},     // modes of operation
    {0x6061, 0x00, DataType::Integer8, Access::ReadOnly, true, 0},      // mode of operation display
    {0x6064, 0x00, DataType::Integer32, Access::ReadOnly, true, 0},     // position actual value
    {0x606C, 0x00, DataType::Integer32, Access::ReadOnly, true, 0},     // velocity actual value
    {0x6077, 0x00, DataType::Integer16, Access::ReadOnly, true, 0},     // torque actual value
    {0x607A, 0x00, DataType::Integer32, Access::ReadWrite, true, 0},    // target position
    {0x607F, 0x00, DataType::Unsigned32, Access::ReadWrite, false, 3000000},  // max velocity
    {0x6093, 0x01, DataType::Unsigned32, Access::ReadWrite, false, 1},  // position factor
    {0x6093, 0x02, DataType::Unsigned32, Access::ReadWrite, false, 1},  // feed constant
    {0x60C1, 0x01, DataType::Integer32, Access::ReadWrite, true, 0},    // interpolation data record
    {0x6510, 0x10, DataType::Unsigned32, Access::ReadWrite, false, 0},  // drive data, probed
};

}  // namespace

std::unique_ptr<canopen::SlaveNode> make_generic_node(std::unique_ptr<canopen::can::CanTransport> transport,
                                                      std::uint8_t node_id)
{
    canopen::SlaveOptions options;
    options.device_type = kServoDriveDeviceType;
    options.device_name = "simulated drive";
    options.open_dictionary = true;
    auto node = canopen::SlaveNode::create(std::move(transport), node_id, options);
    if (node == nullptr) {
        return nullptr;
    }
    for (const GenericObject& object : kGenericObjects) {
        node->add_number(object.index, object.subindex, object.type, object.access, object.value,
                         object.pdo_mappable);
    }
    // The newest entry of the error field reads 0 while no error is recorded, instead of the
    // abort a strict node gives, as the drive that the library reads its alarm from does.
    node->set_hooks(kErrorField, 1, {});
    return node;
}

}  // namespace zephrel::sim
