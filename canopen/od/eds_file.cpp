#include "canopen/od/eds_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <istream>
#include <limits>
#include <set>

namespace zephrel::canopen {

namespace {

// How much of a wrong value an error quotes.
constexpr std::size_t kQuoted = 40;
constexpr std::size_t kMaxCompactSubObjects = 254;

std::string upper(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string lower(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first])) {
        ++first;
    }
    while (last > first && blank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

std::string quoted(const std::string& text)
{
    return "'" + (text.size() > kQuoted ? text.substr(0, kQuoted) + "..." : text) + "'";
}

bool all_hex(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// One number of CiA 306's forms, without sign.
std::optional<std::uint64_t> unsigned_number(const std::string& text)
{
    unsigned base = 10;
    std::size_t at = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        at = 2;
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
        at = 1;
    }
    if (at >= text.size()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        const unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                               : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                                                      : 99u;
        if (digit >= base || value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

struct Section {
    std::string name;  // as written
    std::size_t line = 0;
    std::map<std::string, std::string> keys;  // upper-case key: value
    std::map<std::string, std::size_t> key_lines;
};

// The recognised section names: an object ("1018"), a sub-object ("1018SUB2"), the names and
// values of a compact array's sub-objects ("1003NAME", "1003VALUE").
struct SectionName {
    enum Kind { Other, Object, SubObject, CompactNames, CompactValues } kind = Other;
    std::uint16_t index = 0;
    std::uint8_t subindex = 0;
};

SectionName classify(const std::string& upper_name)
{
    SectionName name;
    if (upper_name.size() < 4 || !all_hex(upper_name.substr(0, 4))) {
        return name;
    }
    name.index = static_cast<std::uint16_t>(std::stoul(upper_name.substr(0, 4), nullptr, 16));
    const std::string rest = upper_name.substr(4);
    if (rest.empty()) {
        name.kind = SectionName::Object;
    } else if (rest.compare(0, 3, "SUB") == 0 && rest.size() <= 5 && all_hex(rest.substr(3))) {
        name.kind = SectionName::SubObject;
        name.subindex = static_cast<std::uint8_t>(std::stoul(rest.substr(3), nullptr, 16));
    } else if (rest == "NAME") {
        name.kind = SectionName::CompactNames;
    } else if (rest == "VALUE") {
        name.kind = SectionName::CompactValues;
    }
    return name;
}

}  // namespace

// Reads the lines into sections, then the sections into objects; every error names a line.
class EdsReader {
public:
    explicit EdsReader(std::string file_name) : file_name_(std::move(file_name)) {}

    EdsFile read(std::istream& text)
    {
        read_sections(text);
        EdsFile file;
        file.file_name_ = file_name_;
        for (const Section& section : sections_) {
            file.sections_[upper(section.name)] = section.keys;
        }
        read_objects(file);
        check_object_lists(file);
        return file;
    }

private:
    [[noreturn]] void fail(std::size_t line, const std::string& problem) const
    {
        throw EdsError(file_name_ + ":" + std::to_string(line) + ": " + problem);
    }

    void read_sections(std::istream& text)
    {
        std::set<std::string> names;
        std::string raw;
        std::size_t line = 0;
        while (std::getline(text, raw)) {
            ++line;
            const std::string content = trimmed(raw);
            if (content.empty() || content[0] == ';') {
                continue;
            }
            if (content[0] == '[') {
                if (content.back() != ']') {
                    fail(line, "a section name ends with ']'");
                }
                const std::string name = trimmed(content.substr(1, content.size() - 2));
                if (name.empty()) {
                    fail(line, "a section without a name");
                }
                if (!names.insert(upper(name)).second) {
                    fail(line, "section [" + name + "] stands twice in the file");
                }
                sections_.push_back(Section{name, line, {}, {}});
                continue;
            }
            const std::size_t equals = content.find('=');
            if (equals == std::string::npos) {
                fail(line, "neither a [section] nor a KEY=VALUE line: " + quoted(content));
            }
            const std::string key = upper(trimmed(content.substr(0, equals)));
            if (key.empty()) {
                fail(line, "a value without a key");
            }
            if (sections_.empty()) {
                fail(line, "key " + quoted(key) + " stands before the first [section]");
            }
            Section& section = sections_.back();
            if (section.keys.count(key) != 0) {
                fail(line, "key " + key + " stands twice in [" + section.name + "]");
            }
            section.keys[key] = trimmed(content.substr(equals + 1));
            section.key_lines[key] = line;
        }
        if (text.bad()) {
            throw EdsError(file_name_ + ": cannot be read");
        }
    }

    const Section* section(const std::string& upper_name) const
    {
        for (const Section& candidate : sections_) {
            if (upper(candidate.name) == upper_name) {
                return &candidate;
            }
        }
        return nullptr;
    }

    const std::string* key(const Section& section, const std::string& name) const
    {
        const auto found = section.keys.find(name);
        return found != section.keys.end() ? &found->second : nullptr;
    }

    const std::string& required(const Section& section, const std::string& name) const
    {
        const std::string* found = key(section, name);
        if (found == nullptr || found->empty()) {
            fail(section.line, "[" + section.name + "] has no " + name);
        }
        return *found;
    }

    std::size_t key_line(const Section& section, const std::string& name) const
    {
        const auto found = section.key_lines.find(name);
        return found != section.key_lines.end() ? found->second : section.line;
    }

    std::uint64_t number(const Section& section, const std::string& name, std::uint64_t maximum) const
    {
        const std::string& text = required(section, name);
        const auto value = unsigned_number(text);
        if (!value || *value > maximum) {
            fail(key_line(section, name), name + " must be a number from 0 to " +
                                              std::to_string(maximum) + ", not " + quoted(text));
        }
        return *value;
    }

    // What an object section or a compact array gives each of its entries.
    void read_entry_keys(const Section& section, EdsEntry& entry) const
    {
        entry.data_type = static_cast<std::uint16_t>(number(section, "DATATYPE", 0xFFFF));
        const std::string& access = required(section, "ACCESSTYPE");
        entry.access_text = lower(access);
        if (entry.access_text == "ro") {
            entry.access = Access::ReadOnly;
        } else if (entry.access_text == "wo") {
            entry.access = Access::WriteOnly;
        } else if (entry.access_text == "rw" || entry.access_text == "rwr" ||
                   entry.access_text == "rww") {
            entry.access = Access::ReadWrite;
        } else if (entry.access_text == "const") {
            entry.access = Access::Const;
        } else {
            fail(key_line(section, "ACCESSTYPE"),
                 "AccessType is ro, wo, rw, rwr, rww or const, not " + quoted(access));
        }
        if (const std::string* value = key(section, "DEFAULTVALUE")) {
            entry.default_value = *value;
        }
        if (const std::string* value = key(section, "PARAMETERVALUE")) {
            entry.parameter_value = *value;
        }
        if (const std::string* value = key(section, "LOWLIMIT")) {
            entry.low_limit = *value;
        }
        if (const std::string* value = key(section, "HIGHLIMIT")) {
            entry.high_limit = *value;
        }
        if (key(section, "PDOMAPPING") != nullptr) {
            entry.pdo_mapping = number(section, "PDOMAPPING", 1) == 1;
        }
        entry.line = section.line;
        check_values(section, entry);
    }

    // Numbers of an integer type must be numbers, within their limits; checked for node 1,
    // as $NODEID may stand in them.
    void check_values(const Section& section, const EdsEntry& entry) const
    {
        const auto type = entry.basic_type();
        const bool integer = type && has_fixed_size(*type) && *type != DataType::Real32 &&
                             *type != DataType::Real64;
        if (!integer) {
            return;
        }
        std::optional<std::int64_t> limits[2];
        const char* names[] = {"LOWLIMIT", "HIGHLIMIT"};
        for (int i = 0; i < 2; ++i) {
            const std::string* text = key(section, names[i]);
            if (text != nullptr && !text->empty()) {
                limits[i] = eds_integer(*text, 1);
                if (!limits[i]) {
                    fail(key_line(section, names[i]), "not a number: " + quoted(*text));
                }
            }
        }
        if (limits[0] && limits[1] && *limits[0] > *limits[1]) {
            fail(key_line(section, "HIGHLIMIT"), "HighLimit is below LowLimit");
        }
        for (const char* name : {"DEFAULTVALUE", "PARAMETERVALUE"}) {
            const std::string* text = key(section, name);
            if (text != nullptr && !text->empty() && !eds_integer(*text, 1)) {
                fail(key_line(section, name), "not a number: " + quoted(*text));
            }
        }
    }

    void read_objects(EdsFile& file) const
    {
        for (const Section& candidate : sections_) {
            const SectionName name = classify(upper(candidate.name));
            if (name.kind == SectionName::Object) {
                read_object(candidate, name.index, file);
            } else if (name.kind == SectionName::SubObject) {
                const Section* object = section(upper(candidate.name.substr(0, 4)));
                if (object == nullptr) {
                    fail(candidate.line, "[" + candidate.name + "] has no object section [" +
                                             candidate.name.substr(0, 4) + "]");
                }
                const std::string* type = key(*object, "OBJECTTYPE");
                const auto code = type != nullptr ? unsigned_number(*type) : std::nullopt;
                if (!code || (*code != 0x08 && *code != 0x09)) {
                    fail(candidate.line, "[" + candidate.name + "] belongs to [" + object->name +
                                             "], which is no array or record (ObjectType 0x8, 0x9)");
                }
            }
        }
        std::sort(file.objects_.begin(), file.objects_.end(),
                  [](const EdsObject& a, const EdsObject& b) { return a.index < b.index; });
    }

    void read_object(const Section& section, std::uint16_t index, EdsFile& file) const
    {
        EdsObject object;
        object.index = index;
        object.name = required(section, "PARAMETERNAME");
        const std::uint64_t type =
            key(section, "OBJECTTYPE") != nullptr ? number(section, "OBJECTTYPE", 0xFF) : 0x07;
        switch (type) {
        case 0x02: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: break;
        default:
            fail(key_line(section, "OBJECTTYPE"),
                 "ObjectType is 0x2, 0x5, 0x6, 0x7, 0x8 or 0x9, not " + std::to_string(type));
        }
        object.type = static_cast<EdsObjectType>(type);
        if (object.type == EdsObjectType::DefType || object.type == EdsObjectType::DefStruct) {
            return;
        }
        if (object.type == EdsObjectType::Variable || object.type == EdsObjectType::Domain) {
            EdsEntry entry;
            entry.index = index;
            entry.name = object.name;
            read_entry_keys(section, entry);
            object.entries.push_back(entry);
        } else if (key(section, "COMPACTSUBOBJ") != nullptr &&
                   number(section, "COMPACTSUBOBJ", kMaxCompactSubObjects) != 0) {
            read_compact_array(section, object);
        } else {
            read_sub_objects(section, object);
        }
        file.objects_.push_back(std::move(object));
    }

    // CiA 306's compact array: subindex 0 holds the count, 1 to N share the object's type,
    // access and default; their names come from [XXXXName] or are the object's with the
    // subindex, their configured values from [XXXXValue].
    void read_compact_array(const Section& section, EdsObject& object) const
    {
        if (object.type != EdsObjectType::Array) {
            fail(key_line(section, "COMPACTSUBOBJ"), "CompactSubObj is for arrays (ObjectType 0x8)");
        }
        const auto count =
            static_cast<std::uint8_t>(number(section, "COMPACTSUBOBJ", kMaxCompactSubObjects));
        EdsEntry highest;
        highest.index = object.index;
        highest.name = "Highest sub-index supported";
        highest.data_type = static_cast<std::uint16_t>(DataType::Unsigned8);
        highest.access = Access::ReadOnly;
        highest.access_text = "ro";
        highest.default_value = std::to_string(count);
        highest.line = section.line;
        object.entries.push_back(highest);
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%04X", static_cast<unsigned>(object.index));
        const Section* names = this->section(std::string(prefix) + "NAME");
        const Section* values = this->section(std::string(prefix) + "VALUE");
        for (unsigned sub = 1; sub <= count; ++sub) {
            EdsEntry entry;
            entry.index = object.index;
            entry.subindex = static_cast<std::uint8_t>(sub);
            read_entry_keys(section, entry);
            const std::string* name = names != nullptr ? key(*names, std::to_string(sub)) : nullptr;
            entry.name = name != nullptr ? *name : object.name + " " + std::to_string(sub);
            if (const std::string* value =
                    values != nullptr ? key(*values, std::to_string(sub)) : nullptr) {
                entry.parameter_value = *value;
            }
            object.entries.push_back(entry);
        }
    }

    void read_sub_objects(const Section& section, EdsObject& object) const
    {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%04X", static_cast<unsigned>(object.index));
        for (const Section& candidate : sections_) {
            const SectionName name = classify(upper(candidate.name));
            if (name.kind != SectionName::SubObject || name.index != object.index) {
                continue;
            }
            EdsEntry entry;
            entry.index = object.index;
            entry.subindex = name.subindex;
            entry.name = required(candidate, "PARAMETERNAME");
            read_entry_keys(candidate, entry);
            if (std::any_of(object.entries.begin(), object.entries.end(),
                            [&](const EdsEntry& other) { return other.subindex == entry.subindex; })) {
                fail(candidate.line, "[" + candidate.name + "] describes a sub-object of [" +
                                         std::string(prefix) + "] a second time");
            }
            object.entries.push_back(entry);
        }
        if (object.entries.empty()) {
            fail(section.line, "[" + section.name + "] is an array or a record without sub-objects");
        }
        std::sort(object.entries.begin(), object.entries.end(),
                  [](const EdsEntry& a, const EdsEntry& b) { return a.subindex < b.subindex; });
        if (key(section, "SUBNUMBER") != nullptr) {
            const std::uint64_t count = number(section, "SUBNUMBER", 0xFF);
            if (count != object.entries.size()) {
                fail(key_line(section, "SUBNUMBER"),
                     "SubNumber is " + std::to_string(count) + ", but " +
                         std::to_string(object.entries.size()) + " sub-objects are described");
            }
        }
    }

    // [MandatoryObjects], [OptionalObjects], [ManufacturerObjects]: SupportedObjects=N and
    // 1..N naming the objects, each of which must have its section.
    void check_object_lists(const EdsFile& file) const
    {
        for (const char* list : {"MANDATORYOBJECTS", "OPTIONALOBJECTS", "MANUFACTUREROBJECTS"}) {
            const Section* found = section(list);
            if (found == nullptr) {
                continue;
            }
            const std::uint64_t count = number(*found, "SUPPORTEDOBJECTS", 0xFFFF);
            for (std::uint64_t i = 1; i <= count; ++i) {
                const std::string item = std::to_string(i);
                const std::string* text = key(*found, item);
                if (text == nullptr) {
                    fail(key_line(*found, "SUPPORTEDOBJECTS"),
                         "[" + found->name + "] lists " + std::to_string(count) +
                             " objects but has no entry " + item);
                }
                const auto index = unsigned_number(*text);
                if (!index || *index > 0xFFFF) {
                    fail(key_line(*found, item), "not an object index: " + quoted(*text));
                }
                char name[8];
                std::snprintf(name, sizeof name, "%04X", static_cast<unsigned>(*index));
                if (section(name) == nullptr) {
                    fail(key_line(*found, item),
                         "[" + found->name + "] lists " + quoted(*text) + ", which has no section [" +
                             name + "]");
                }
            }
        }
        (void)file;
    }

    std::string file_name_;
    std::vector<Section> sections_;
};

std::optional<DataType> EdsEntry::basic_type() const
{
    switch (static_cast<DataType>(data_type)) {
    case DataType::Boolean: case DataType::Integer8: case DataType::Integer16:
    case DataType::Integer32: case DataType::Unsigned8: case DataType::Unsigned16:
    case DataType::Unsigned32: case DataType::Real32: case DataType::VisibleString:
    case DataType::OctetString: case DataType::Domain: case DataType::Real64:
    case DataType::Integer64: case DataType::Unsigned64:
        return static_cast<DataType>(data_type);
    }
    return std::nullopt;
}

EdsFile EdsFile::read(const std::string& path)
{
    std::ifstream text(path, std::ios::binary);
    if (!text) {
        throw EdsError(path + ": cannot be opened");
    }
    return parse(text, path);
}

EdsFile EdsFile::parse(std::istream& text, const std::string& file_name)
{
    return EdsReader(file_name).read(text);
}

const EdsObject* EdsFile::find_object(std::uint16_t index) const
{
    const auto found = std::lower_bound(
        objects_.begin(), objects_.end(), index,
        [](const EdsObject& object, std::uint16_t wanted) { return object.index < wanted; });
    return found != objects_.end() && found->index == index ? &*found : nullptr;
}

const EdsEntry* EdsFile::find(std::uint16_t index, std::uint8_t subindex) const
{
    const EdsObject* object = find_object(index);
    if (object == nullptr) {
        return nullptr;
    }
    for (const EdsEntry& entry : object->entries) {
        if (entry.subindex == subindex) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<const EdsEntry*> EdsFile::find_by_name(const std::string& name) const
{
    const std::string wanted = lower(name);
    std::vector<const EdsEntry*> found;
    for (const EdsObject& object : objects_) {
        for (const EdsEntry& entry : object.entries) {
            if (lower(entry.name) == wanted) {
                found.push_back(&entry);
            }
        }
    }
    return found;
}

std::optional<std::string> EdsFile::value(const std::string& section, const std::string& key) const
{
    const auto found = sections_.find(upper(section));
    if (found == sections_.end()) {
        return std::nullopt;
    }
    const auto value = found->second.find(upper(key));
    return value != found->second.end() ? std::optional<std::string>(value->second) : std::nullopt;
}

std::optional<std::int64_t> eds_integer(const std::string& text, std::uint8_t node_id)
{
    // Terms with their signs: "$NODEID+0x180" is +$NODEID +0x180.
    const std::string sum = upper(trimmed(text));
    if (sum.empty()) {
        return std::nullopt;
    }
    std::int64_t total = 0;
    std::size_t at = 0;
    bool first = true;
    while (at < sum.size()) {
        bool negative = false;
        if (sum[at] == '+' || sum[at] == '-') {
            negative = sum[at] == '-';
            ++at;
        } else if (!first) {
            return std::nullopt;
        }
        std::size_t end = sum.find_first_of("+-", at);
        if (end == std::string::npos) {
            end = sum.size();
        }
        const std::string term = trimmed(sum.substr(at, end - at));
        std::int64_t value = 0;
        if (term == "$NODEID") {
            value = node_id;
        } else {
            const auto number = unsigned_number(term);
            // A negative number may reach the lowest 64-bit value, a positive one the highest.
            const std::uint64_t limit =
                negative ? std::uint64_t{1} << 63 : std::uint64_t{std::numeric_limits<std::int64_t>::max()};
            if (!number || *number > limit) {
                return std::nullopt;
            }
            value = negative ? static_cast<std::int64_t>(std::uint64_t{0} - *number)
                             : static_cast<std::int64_t>(*number);
            negative = false;
        }
        if (negative) {
            value = -value;
        }
        if ((value > 0 && total > std::numeric_limits<std::int64_t>::max() - value) ||
            (value < 0 && total < std::numeric_limits<std::int64_t>::min() - value)) {
            return std::nullopt;
        }
        total += value;
        at = end;
        first = false;
    }
    return total;
}

}  // namespace zephrel::canopen
