// The lines a session reads from standard input: on a terminal with a prompt and, where the
// tool was built with libedit, line editing and history; from a file or a pipe as they come.
// Reading never blocks an interrupt: Ctrl-C while a line is awaited ends the reading at once.
#pragma once

#include <string>

namespace zephrel::cli {

class LineInput {
public:
    // `interactive`: prompt (and edit where possible) on the terminal.
    explicit LineInput(bool interactive);
    ~LineInput();
    LineInput(const LineInput&) = delete;
    LineInput& operator=(const LineInput&) = delete;

    enum class Got { Line, End, Interrupted };
    // The next line, without its line end.
    Got next(std::string& line);

private:
    Got next_plain(std::string& line);
    Got next_edited(std::string& line);

    bool interactive_;
    bool edited_;
    std::string pending_;  // read from standard input, not yet handed out
    bool ended_ = false;
};

}  // namespace zephrel::cli
