// Writes what the drive reports into its objects: statusword, mode display, actual values,
// inputs, alarm and outputs, each only when it changed, and makes the transmit PDOs that map
// the statusword, alarm or outputs send when theirs changed. Used with the node's lock held.
#pragma once

#include "canopen/od/object_dictionary.h"
#include "canopen/slave/slave_node.h"

#include <cstdint>
#include <optional>

namespace zephrel::sim::cia402 {

// One pass's report, in the objects' raw values.
struct DriveReport {
    std::uint16_t statusword = 0;
    std::uint64_t mode = 0;
    std::uint64_t position = 0;
    std::uint64_t velocity = 0;
    std::uint64_t torque = 0;
    std::uint64_t inputs = 0;
    std::optional<std::uint16_t> alarm;    // on the variants with the alarm object
    std::optional<std::uint16_t> outputs;  // on the variants with the digital outputs
};

class StatusPublisher {
public:
    void attach(canopen::SlaveNode& node, canopen::ObjectDictionary& dictionary)
    {
        node_ = &node;
        dictionary_ = &dictionary;
    }
    void publish(const DriveReport& report);
    // The objects took their power-on values: the next report is written in full.
    void forget();
    // The statusword last written, 0xFFFF before the first.
    std::uint16_t statusword() const { return statusword_; }

private:
    // Writes an actual value into its object unless it holds it already.
    void put(std::uint16_t index, std::uint64_t raw, std::uint64_t& published);
    void signal_pdos_mapping(std::uint16_t index);

    canopen::SlaveNode* node_ = nullptr;
    canopen::ObjectDictionary* dictionary_ = nullptr;

    // A value the statusword, alarm and outputs never take (their top bits stay clear): "not
    // written yet".
    static constexpr std::uint16_t kNotWrittenYet = 0xFFFF;
    std::uint16_t statusword_ = kNotWrittenYet;
    std::uint16_t alarm_ = kNotWrittenYet;
    std::uint16_t outputs_ = kNotWrittenYet;
    // What the actual-value objects hold, so that a pass writes only what changed.
    struct PublishedValues {
        std::uint64_t mode = ~0ull;
        std::uint64_t position = ~0ull;
        std::uint64_t velocity = ~0ull;
        std::uint64_t torque = ~0ull;
        std::uint64_t inputs = ~0ull;
    };
    PublishedValues published_;
};

}  // namespace zephrel::sim::cia402
