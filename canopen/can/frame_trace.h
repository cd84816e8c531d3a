// A file of frames in the candump log format, written line by line as frames pass, so that the
// trace is complete up to the last frame even when the process ends abruptly. Any number of
// threads may write to one trace; each line is written whole.
//
// Its stamps are wall-clock times, as candump -l writes them, so that a trace tells when on the
// day the traffic passed and the usual tools read it as a log of real time: the first line is
// stamped with the wall clock as it is written, each later one with that start plus the time
// that passed on the transport's clock since the first frame.
#pragma once

#include "canopen/can/can_error_frame.h"
#include "canopen/can/can_frame.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace zephrel::canopen::can {

class FrameTrace {
public:
    // Called once, with the errno, when a line first fails to be written (a full disk, say);
    // the trace writes nothing more from then on, and the traffic goes on as before.
    using WriteFailure = std::function<void(int error)>;
    // The wall-clock time, in microseconds since the epoch, of the first line's frame, given
    // its time on the transport's clock; asked once, when the first line is written. The
    // system's wall clock unless given (a test's fixed start, or the transport's own times).
    using StartClock = std::function<std::uint64_t(std::uint64_t first_time_us)>;

    // Creates the file at `path`, or empties it if it exists. The open never waits: a FIFO
    // opens only while a process reads it (once open, a write waits for its reader as a file's
    // writes wait for the disk).
    explicit FrameTrace(const std::string& path, WriteFailure on_write_failure = {},
                        StartClock start_clock = {});
    ~FrameTrace();
    FrameTrace(const FrameTrace&) = delete;
    FrameTrace& operator=(const FrameTrace&) = delete;

    // False when the file could not be opened; error() then holds the errno, reason() says it
    // in words ("No such file or directory", or that a FIFO has no reader), and every write is
    // dropped.
    bool is_open() const;
    int error() const;
    std::string reason() const;

    // Appends the frame's line, stamped with the trace's start plus its time_us since the first
    // line's (see above). The stamps of a trace never step
    // back: a frame whose stamp is earlier than the line before it (traced later than a frame
    // another thread stamped after it) takes that line's stamp.
    void write(const CanFrame& frame, std::string_view interface_name);
    // Appends the line of a controller's error frame, stamped in the same way.
    void write(const CanErrorFrame& frame, std::string_view interface_name);

    // Lines written so far, and whether a write has failed (the trace ends there).
    std::uint64_t lines() const;
    bool write_failed() const;

private:
    // The line of a data or error frame, its stamp never before the last line's.
    template <typename Frame>
    void write_stamped(const Frame& frame, std::string_view interface_name);

    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    int error_ = 0;
    bool fifo_without_reader_ = false;
    WriteFailure on_write_failure_;
    StartClock start_clock_;
    std::uint64_t lines_ = 0;
    std::uint64_t last_time_us_ = 0;   // on the transport's clock
    bool started_ = false;
    std::uint64_t start_us_ = 0;       // the wall clock at the first line
    std::uint64_t first_time_us_ = 0;  // the first line's frame on the transport's clock
    bool write_failed_ = false;
};

}  // namespace zephrel::canopen::can
