#pragma once

#include <string>

// Runs the built program as a separate process, the way a script would.
struct ProgramRun {
  bool exited = false;  // false: killed by a signal, or could not be started
  int exit_code = -1;
  std::string out;
  std::string err;
  long peak_rss_kib = 0;  // 0 where the platform does not report it
};

enum class StandardInput { text, closed };

ProgramRun run_number_menu(const std::string& input, StandardInput mode = StandardInput::text);

// The output as written on POSIX: on Windows the console streams write "\n" as "\r\n".
std::string without_carriage_returns(const std::string& text);
