// Diagnostic messages for the operator: a printf-style wide text in a modal message box.
#pragma once

namespace zephrel::frame {

// Texts longer than this many characters are cut.
constexpr int kMessageLimit = 1024;

// Formats the message and shows it captioned with the library's module name; returns when the
// operator has closed the box.
void show_message(const wchar_t* format, ...);

}  // namespace zephrel::frame
