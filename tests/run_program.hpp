#pragma once

#include <string>

// Runs the built program as a separate process, the way a script would.
struct ProgramRun {
  bool exited = false;  // false: killed by a signal, or could not be started
  int exit_code = -1;
  std::string out;
  std::string err;
};

enum class StandardInput { text, closed };

ProgramRun run_number_menu(const std::string& input, StandardInput mode = StandardInput::text);

// Writes `input` through a pipe that stays open, waits until the output ends with `awaited`,
// and returns the program's peak resident memory at that moment (VmHWM), then closes its input.
// POSIX only; -1 where that fails.
long peak_memory_kib_while_running(const std::string& input, const std::string& awaited);

// The output as written on POSIX: on Windows the console streams write "\n" as "\r\n".
std::string without_carriage_returns(const std::string& text);
