#pragma once

#include <chrono>
#include <string>
#include <vector>

// Runs the built program as a separate process, the way a script or a launcher would: a file per
// platform, run_program_posix.cpp and run_program_windows.cpp.

// The built program's command line: in a cross build for another architecture, its emulator's
// first, since such a program cannot be started directly here.
inline const std::vector<std::string> program_command = {NUMBER_MENU_COMMAND};

#ifdef NUMBER_MENU_FAULTY_COMMAND
// Its twin whose system calls fail as NUMBER_MENU_FAULTS plans (faulty_calls.cpp), where the
// linker can build one.
inline const std::vector<std::string> faulty_program_command = {NUMBER_MENU_FAULTY_COMMAND};
#endif

// The command line as one line for a shell, each word quoted, whatever blanks its path holds.
inline std::string program_command_line() {
  std::string line;
  for (const std::string& word : program_command) {
    std::string quoted = "'";
    for (const char c : word) {
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    line += (line.empty() ? "" : " ") + quoted + "'";
  }
  return line;
}

enum class StandardInput {
  file,         // the input, from a file
  closed,       // no standard input at all
  open_pipe,    // the input through a pipe that stays open until the program has ended
  directory,    // a folder, which cannot be read (POSIX only)
  shared_file,  // the input, from a file whose offset this process shares (POSIX only)
};

enum class StandardOutput {
  file,         // kept, and returned
  full_device,  // /dev/full: every write fails (POSIX only)
  closed,       // no standard output at all
  gone_reader,  // a pipe whose reader has already closed it
  sealed,       // a memory file sealed against writing: every write is refused (Linux only)
  room_for_the_first_prompt,  // a memory file that may not grow past the first prompt (Linux only)
  slow_reader,  // a non-blocking pipe, read only after a pause, then to its end (POSIX only)
};

// How long the slow reader leaves the program's output unread.
constexpr std::chrono::milliseconds slow_reader_pause{1500};

struct RunSetup {
  std::vector<std::string> arguments = {};  // after the program's name
  StandardInput in = StandardInput::file;
  StandardOutput out = StandardOutput::file;
  bool sigpipe_ignored = false;  // started as some launchers and services start programs
  std::string faults = {};       // the faulty twin's plan (faulty_calls.cpp); empty: the program
  // With an open pipe for input: closed after this long if the program still runs (Windows);
  // 0: only once it has ended.
  std::chrono::milliseconds input_held_open{0};
};

struct ProgramRun {
  bool exited = false;  // false: ended by a signal, killed at the deadline, or not started
  int exit_code = -1;
  int end_signal = 0;      // the signal that ended it (POSIX)
  bool timed_out = false;  // still running at the deadline, so it was killed
  std::string out;         // what it wrote, when its output went to a file
  std::string err;
  std::string input_left;            // with a shared input file: what the next reader of it gets
  double processor_seconds = -1;     // user and system time, where the system tells it (POSIX)
  bool outlived_open_input = false;  // still running when the held-open input was closed
};

// A setup the platform cannot give leaves the run not started (`exited` false).
ProgramRun run_number_menu(const std::string& input, const RunSetup& setup = {});

// Writes `input` through a pipe that stays open, waits until the output ends with `awaited`,
// and returns the program's peak resident memory at that moment (VmHWM), then closes its input.
// Only where /proc tells it; -1 where that fails.
long peak_memory_kib_while_running(const std::string& input, const std::string& awaited);

// The output as written on POSIX: on Windows the console streams write "\n" as "\r\n".
inline std::string without_carriage_returns(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      result += text[i];
    }
  }
  return result;
}
