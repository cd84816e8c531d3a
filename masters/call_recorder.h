// The record of the master operation calls, and the scripted results that let a test make any
// call fail.
//
// The recorder is off until a test or an application gives it room: a master that runs for
// hours must not grow with every call it serves. With room for n calls it keeps the newest n,
// each as data (the operation, its arguments, its result and time); the text of a call is
// made only when it is read.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephrel::masters {

using Clock = std::uint32_t (*)();

// One call as data, built argument by argument. A record made while the recorder is off keeps
// nothing, so that building it costs next to nothing.
class CallRecord {
public:
    CallRecord(const char* operation, bool keep);

    CallRecord& dec(std::uint32_t value);
    CallRecord& hex(std::uint32_t value);
    CallRecord& bytes(const std::uint8_t* data, std::uint32_t length);
    CallRecord& out();
    CallRecord& handler(const void* handler);

    const char* operation() const { return operation_; }
    bool kept() const { return keep_; }
    // "Operation(arg, arg, ...) = result", buffers as [0F 00].
    std::string text(std::uint16_t result) const;

private:
    enum class Kind : std::uint8_t { Decimal, Hex, Bytes, Out, Handler, NoHandler };
    struct Argument {
        Kind kind;
        std::uint32_t value;  // Bytes: the length of its part of bytes_
    };

    const char* operation_;  // a name of static storage
    bool keep_;
    std::vector<Argument> arguments_;
    std::vector<std::uint8_t> bytes_;  // the buffers of the Bytes arguments, in order
};

class CallRecorder {
public:
    void set_clock(Clock clock);
    std::uint32_t now() const;

    // Room for the newest `calls` calls; 0 turns the recorder off and forgets what it kept.
    void set_room(std::uint32_t calls);
    bool recording() const { return room_.load(std::memory_order_relaxed) != 0; }
    // A record of a call to `operation`, kept only while the recorder is on.
    CallRecord begin(const char* operation) const { return CallRecord(operation, recording()); }
    void record(CallRecord call, std::uint16_t result, std::uint32_t time_ms);

    // The kept calls, oldest first.
    std::size_t count() const;
    std::optional<std::string> text(std::size_t call) const;
    std::optional<std::uint32_t> time(std::size_t call) const;
    void clear();

    // Scripted results: operation answers result on its call-th call (0: on every call).
    void script(const std::string& operation, std::uint32_t call, std::uint16_t result);
    // Counts one call of the operation and gives its scripted result, if any.
    std::optional<std::uint16_t> scripted_result(std::string_view operation);
    // Forgets every script; the next call of every operation counts as its first again.
    void restart_scripts();
    // Forgets the calls and the scripts; the room stays.
    void reset();

private:
    struct Call {
        CallRecord record;
        std::uint16_t result;
        std::uint32_t time_ms;
    };

    std::atomic<Clock> clock_{nullptr};
    std::atomic<std::uint32_t> room_{0};
    mutable std::mutex mutex_;
    std::deque<Call> calls_;
    std::map<std::string, std::uint32_t, std::less<>> call_counts_;
    std::map<std::string, std::map<std::uint32_t, std::uint16_t>, std::less<>> scripts_;
};

}  // namespace zephrel::masters
