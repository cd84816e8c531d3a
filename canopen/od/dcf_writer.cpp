#include "canopen/od/dcf_writer.h"

#include <cstdio>
#include <ostream>
#include <vector>

namespace zephrel::canopen {

namespace {

std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string section_name(std::uint16_t index)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(index));
    return text;
}

// The object lists CiA 306 sorts objects into: the mandatory ones, the communication and
// profile ones, the manufacturer's.
enum class List { Mandatory, Optional, Manufacturer };

List list_of(std::uint16_t index)
{
    if (index == 0x1000 || index == 0x1001 || index == 0x1018) {
        return List::Mandatory;
    }
    return index >= 0x2000 && index < 0x6000 ? List::Manufacturer : List::Optional;
}

void write_entry_keys(std::ostream& out, const EdsEntry& entry, const DcfValues& values)
{
    out << "DataType=" << hex(entry.data_type, 4) << '\n'
        << "AccessType=" << entry.access_text << '\n';
    if (!entry.default_value.empty()) {
        out << "DefaultValue=" << entry.default_value << '\n';
    }
    if (!entry.low_limit.empty()) {
        out << "LowLimit=" << entry.low_limit << '\n';
    }
    if (!entry.high_limit.empty()) {
        out << "HighLimit=" << entry.high_limit << '\n';
    }
    out << "PDOMapping=" << (entry.pdo_mapping ? 1 : 0) << '\n';
    if (const auto found = values.find({entry.index, entry.subindex}); found != values.end()) {
        out << "ParameterValue=" << found->second << '\n';
    }
}

}  // namespace

void write_dcf(std::ostream& out, const EdsFile& eds, std::uint8_t node_id,
               const DcfValues& values, const std::string& created_by)
{
    out << "[FileInfo]\n"
        << "CreatedBy=" << created_by << '\n'
        << "Description=the values read from node " << unsigned{node_id} << '\n'
        << "FileVersion=1\nFileRevision=0\nEDSVersion=4.0\n\n";
    // What the EDS says of the device, so that the DCF names it as well.
    bool device_info = false;
    for (const char* key : {"VendorName", "VendorNumber", "ProductName", "ProductNumber",
                            "RevisionNumber", "OrderCode"}) {
        if (const auto value = eds.value("DeviceInfo", key)) {
            out << (device_info ? "" : "[DeviceInfo]\n") << key << '=' << *value << '\n';
            device_info = true;
        }
    }
    if (device_info) {
        out << '\n';
    }
    out << "[DeviceComissioning]\nNodeID=" << unsigned{node_id} << "\n\n";

    const char* list_names[] = {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"};
    for (const List list : {List::Mandatory, List::Optional, List::Manufacturer}) {
        std::vector<std::uint16_t> indexes;
        for (const EdsObject& object : eds.objects()) {
            if (list_of(object.index) == list) {
                indexes.push_back(object.index);
            }
        }
        out << '[' << list_names[static_cast<int>(list)] << "]\nSupportedObjects="
            << indexes.size() << '\n';
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            out << i + 1 << '=' << hex(indexes[i], 4) << '\n';
        }
        out << '\n';
    }

    for (const EdsObject& object : eds.objects()) {
        out << '[' << section_name(object.index) << "]\n"
            << "ParameterName=" << object.name << '\n'
            << "ObjectType=" << hex(static_cast<unsigned>(object.type), 1) << '\n';
        if (object.type == EdsObjectType::Variable || object.type == EdsObjectType::Domain) {
            write_entry_keys(out, object.entries.front(), values);
            out << '\n';
            continue;
        }
        out << "SubNumber=" << object.entries.size() << "\n\n";
        for (const EdsEntry& entry : object.entries) {
            char name[16];
            std::snprintf(name, sizeof name, "%04Xsub%X", static_cast<unsigned>(entry.index),
                          static_cast<unsigned>(entry.subindex));
            out << '[' << name << "]\nParameterName=" << entry.name << '\n';
            write_entry_keys(out, entry, values);
            out << '\n';
        }
    }
}

}  // namespace zephrel::canopen
