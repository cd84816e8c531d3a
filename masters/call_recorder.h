// The record of every master operation call, and the scripted results that let a test make any
// call fail.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zephrel::masters {

using Clock = std::uint32_t (*)();

// Builds the text of one call: "Operation(arg, arg, ...) = result".
class CallText {
public:
    explicit CallText(const char* operation);

    CallText& dec(std::uint32_t value);
    CallText& hex(std::uint32_t value);
    CallText& bytes(const std::uint8_t* data, std::uint32_t length);
    CallText& out();
    CallText& handler(const void* handler);

    std::string finish(std::uint16_t result) const;
    const std::string& operation() const { return operation_; }

private:
    void separate();

    std::string operation_;
    std::string text_;
    bool first_ = true;
};

class CallRecorder {
public:
    struct Call {
        std::string text;
        std::uint32_t time_ms;
    };

    void set_clock(Clock clock);
    std::uint32_t now() const;

    void record(std::string text, std::uint32_t time_ms);
    std::vector<Call> calls() const;
    void clear();

    // Scripted results: operation answers result on its call-th call (0: on every call).
    void script(const std::string& operation, std::uint32_t call, std::uint16_t result);
    // Counts one call of the operation and gives its scripted result, if any.
    std::optional<std::uint16_t> scripted_result(const std::string& operation);
    // Forgets every script; the next call of every operation counts as its first again.
    void restart_scripts();
    void reset();

private:
    mutable std::mutex mutex_;
    Clock clock_ = nullptr;
    std::vector<Call> calls_;
    std::map<std::string, std::uint32_t> call_counts_;
    std::map<std::string, std::map<std::uint32_t, std::uint16_t>> scripts_;
};

}  // namespace zephrel::masters
