#include "canopen/can/frame_trace.h"

#include "canopen/can/candump_format.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace zephrel::canopen::can {
namespace {

#if !defined(_WIN32)
bool is_fifo(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// A write to a FIFO or pipe whose reader has gone raises SIGPIPE, which ends the process: the
// application that traces its bus would die with the reader. For the write the signal is held
// back on this thread; one it raised is taken, and the write fails with EPIPE instead.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        // One already waiting for the thread is not the trace's to take.
        already_pending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        held_ = pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0;
    }
    ~PipeSignalHeld()
    {
        if (!held_) {
            return;
        }
        if (!already_pending_) {
            const timespec no_wait{};
            while (sigtimedwait(&pipe_, nullptr, &no_wait) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_{};
    sigset_t previous_{};
    bool already_pending_ = false;
    bool held_ = false;
};
#else
// Windows has no SIGPIPE.
class PipeSignalHeld {
public:
    PipeSignalHeld() {}
    ~PipeSignalHeld() {}
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
};
#endif

std::uint64_t wall_clock_us()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace

FrameTrace::FrameTrace(const std::string& path, WriteFailure on_write_failure, StartClock start_clock)
    : on_write_failure_(std::move(on_write_failure)), start_clock_(std::move(start_clock))
{
#if defined(_WIN32)
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error_ = errno;
    }
#else
    // As fopen's "w", but without waiting: opening a FIFO for writing waits until a reader
    // comes, and a trace is opened as a board's network is set up.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_ = errno;
        fifo_without_reader_ = error_ == ENXIO && is_fifo(path);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
        error_ = errno;
        ::close(fd);
    }
#endif
}

FrameTrace::~FrameTrace()
{
    if (file_ != nullptr) {
        const PipeSignalHeld held;
        std::fclose(file_);
    }
}

bool FrameTrace::is_open() const
{
    return file_ != nullptr;
}

int FrameTrace::error() const
{
    return error_;
}

std::string FrameTrace::reason() const
{
    if (fifo_without_reader_) {
        return "a FIFO that no process reads (start its reader first)";
    }
    return error_ != 0 ? std::strerror(error_) : "";
}

void FrameTrace::write(const CanFrame& frame, std::string_view interface_name)
{
    write_stamped(frame, interface_name);
}

void FrameTrace::write(const CanErrorFrame& frame, std::string_view interface_name)
{
    write_stamped(frame, interface_name);
}

template <typename Frame>
void FrameTrace::write_stamped(const Frame& frame, std::string_view interface_name)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // After a failed write the file holds part of a line, and whatever followed would hide
    // the gap: the trace ends at the failure.
    if (file_ == nullptr || write_failed_) {
        return;
    }
    Frame stamped = frame;
    const std::uint64_t time_us = std::max(frame.time_us, last_time_us_);
    last_time_us_ = time_us;
    if (!started_) {
        started_ = true;
        start_us_ = start_clock_ ? start_clock_(time_us) : wall_clock_us();
        first_time_us_ = time_us;
    }
    stamped.time_us = start_us_ + (time_us - first_time_us_);
    std::string line = format_candump_line(stamped, interface_name);
    line += '\n';
    errno = 0;
    const PipeSignalHeld held;
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
        const int error = errno;
        write_failed_ = true;
        if (on_write_failure_) {
            on_write_failure_(error);
        }
        return;
    }
    ++lines_;
}

std::uint64_t FrameTrace::lines() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool FrameTrace::write_failed() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return write_failed_;
}

}  // namespace zephrel::canopen::can
