#pragma once

// What a failed run writes on standard error: one line, with the words of what failed as the
// program has them and the system's reason as strerror gives it. The one oracle of every test of
// a failure.
#include <cstring>
#include <string>

namespace failure_lines {

// The line of a failure of `what`, for the system's error number `error`.
inline std::string line(const std::string& what, int error) {
  return "number-menu: " + what + ": " + std::strerror(error) + "\n";
}
inline std::string cannot_read(int error) {
  return line("cannot read standard input", error);
}
inline std::string cannot_write(int error) {
  return line("cannot write to standard output", error);
}
inline std::string cannot_set_the_terminal(int error) {
  return line("cannot set the terminal of standard input", error);
}

// Input that begins with a UTF-16 byte-order mark is refused, saying how to save it instead.
inline const std::string utf16_refused =
    "number-menu: standard input is UTF-16; save it as ASCII or UTF-8 (Notepad: Save as, "
    "Encoding UTF-8; PowerShell: Out-File -Encoding utf8)\n";

}  // namespace failure_lines
