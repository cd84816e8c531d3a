// An electronic data sheet (EDS) or device configuration file (DCF) of CiA 306: the INI text
// that describes a device's object dictionary. Each object is a section named by its index in
// hexadecimal ([6041]), the sub-objects of an array or a record sections of their own
// ([1018sub2]), or, for an array with CompactSubObj, described once by the object itself.
// Every entry keeps its values as written (DefaultValue may say $NODEID+0x180); eds_integer
// evaluates them for a node.
//
// A file that cannot be read as such throws EdsError naming the file, the line and what is
// wrong there; nothing of it is kept. Data types other than CiA 301's basic ones are kept by
// their number: the device still describes them, a reader shows them as bytes.
#pragma once

#include "canopen/od/data_type.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zephrel::canopen {

class EdsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ObjectType of an object section (CiA 301's object codes).
enum class EdsObjectType : std::uint8_t {
    Domain = 0x02,
    DefType = 0x05,
    DefStruct = 0x06,
    Variable = 0x07,
    Array = 0x08,
    Record = 0x09,
};

struct EdsEntry {
    std::uint16_t index = 0;
    std::uint8_t subindex = 0;
    std::string name;               // ParameterName
    std::uint16_t data_type = 0;    // DataType, the type's index (0x0007 UNSIGNED32)
    Access access = Access::ReadOnly;
    std::string access_text;        // AccessType as written, lower case: ro wo rw rwr rww const
    std::string default_value;      // DefaultValue as written; empty when none
    std::string low_limit;          // LowLimit, HighLimit as written; empty when none
    std::string high_limit;
    std::string parameter_value;    // ParameterValue (a DCF's configured value); empty when none
    bool pdo_mapping = false;
    std::size_t line = 0;           // the line of the section that describes it

    // The CiA 301 basic type, none for another type number.
    std::optional<DataType> basic_type() const;
};

struct EdsObject {
    std::uint16_t index = 0;
    std::string name;
    EdsObjectType type = EdsObjectType::Variable;
    std::vector<EdsEntry> entries;  // by subindex; one at subindex 0 for a variable
};

class EdsFile {
public:
    // Throws EdsError ("FILE: cannot be opened", "FILE:LINE: ...").
    static EdsFile read(const std::string& path);
    // `file_name` names the text in errors.
    static EdsFile parse(std::istream& text, const std::string& file_name);

    const std::string& file_name() const { return file_name_; }
    // By index; deftype and defstruct objects left out, they describe types, not values.
    const std::vector<EdsObject>& objects() const { return objects_; }
    const EdsEntry* find(std::uint16_t index, std::uint8_t subindex) const;
    const EdsObject* find_object(std::uint16_t index) const;
    // The entries whose ParameterName is `name`, compared without regard to case.
    std::vector<const EdsEntry*> find_by_name(const std::string& name) const;
    // A key of another section ([DeviceInfo] ProductName), as written.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;

private:
    std::string file_name_;
    std::vector<EdsObject> objects_;
    // Every section's keys, section and key names in upper case.
    std::map<std::string, std::map<std::string, std::string>> sections_;

    friend class EdsReader;
};

// A number as CiA 306 writes it (decimal, 0x hexadecimal, 0 octal, a leading '-'), or a sum of
// such numbers and $NODEID ("$NODEID+0x180", "0x600+$NODEID"), evaluated for `node_id`; none
// when the text is no such sum, or its value does not fit 64 bits.
std::optional<std::int64_t> eds_integer(const std::string& text, std::uint8_t node_id);

}  // namespace zephrel::canopen
