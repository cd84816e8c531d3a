#include "masters/call_recorder.h"

#include <chrono>
#include <cstdio>

namespace zephrel::masters {

CallText::CallText(const char* operation) : operation_(operation), text_(operation)
{
    text_ += '(';
}

void CallText::separate()
{
    if (!first_) {
        text_ += ", ";
    }
    first_ = false;
}

CallText& CallText::dec(std::uint32_t value)
{
    separate();
    text_ += std::to_string(value);
    return *this;
}

CallText& CallText::hex(std::uint32_t value)
{
    separate();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(value));
    text_ += buffer;
    return *this;
}

CallText& CallText::bytes(const std::uint8_t* data, std::uint32_t length)
{
    separate();
    text_ += '[';
    for (std::uint32_t i = 0; data != nullptr && i < length; ++i) {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, i == 0 ? "%02X" : " %02X", data[i]);
        text_ += buffer;
    }
    text_ += ']';
    return *this;
}

CallText& CallText::out()
{
    separate();
    text_ += "out";
    return *this;
}

CallText& CallText::handler(const void* handler)
{
    separate();
    text_ += handler != nullptr ? "handler" : "null";
    return *this;
}

std::string CallText::finish(std::uint16_t result) const
{
    return text_ + ") = " + std::to_string(result);
}

void CallRecorder::set_clock(Clock clock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = clock;
}

std::uint32_t CallRecorder::now() const
{
    Clock clock;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clock = clock_;
    }
    if (clock != nullptr) {
        return clock();
    }
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void CallRecorder::record(std::string text, std::uint32_t time_ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({std::move(text), time_ms});
}

std::vector<CallRecorder::Call> CallRecorder::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void CallRecorder::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

void CallRecorder::script(const std::string& operation, std::uint32_t call, std::uint16_t result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_[operation][call] = result;
}

std::optional<std::uint16_t> CallRecorder::scripted_result(const std::string& operation)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint32_t call = ++call_counts_[operation];
    const auto found = scripts_.find(operation);
    if (found == scripts_.end()) {
        return std::nullopt;
    }
    if (const auto exact = found->second.find(call); exact != found->second.end()) {
        return exact->second;
    }
    if (const auto always = found->second.find(0); always != found->second.end()) {
        return always->second;
    }
    return std::nullopt;
}

void CallRecorder::restart_scripts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    call_counts_.clear();
    scripts_.clear();
}

void CallRecorder::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
    call_counts_.clear();
    scripts_.clear();
}

}  // namespace zephrel::masters
