#pragma once

// Runs a program on a fresh pseudo-terminal, as a person at a terminal would: typing, signals,
// the screen, and the terminal's settings before, during and after. POSIX only.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_program.hpp"

namespace terminal_run {

using namespace std::chrono_literals;

// Long enough for anything the program does at once to have been done.
constexpr auto deadline = 10s;
// Long enough for the program to have ended, had it not waited.
constexpr auto still_waiting = 300ms;

// A new pseudo-terminal: false, with both ends -1, where the system gives none.
bool open_pseudo_terminal(int& master, int& slave);
// Whether one can be opened here: not where ptys are hidden, as in some build chroots.
bool pseudo_terminals_available();

// The first line of every test that needs a pseudo-terminal: where none can be opened, it is
// skipped, saying why, rather than failed.
#define SKIP_WITHOUT_A_PSEUDO_TERMINAL()                     \
  if (!terminal_run::pseudo_terminals_available()) {         \
    GTEST_SKIP() << "no pseudo-terminal can be opened here"; \
  }

// Every field the same, compared one by one: the harness's own, not the program's.
bool same_settings(const termios& a, const termios& b);
// Keys arrive one at a time, unechoed, and Ctrl-S is a key like any other.
bool in_key_settings(const termios& settings);

// What runs on the terminal, and how it is started.
struct Launch {
  std::vector<std::string> argv = program_command;
  std::vector<std::string> environment = {};  // the only variables it sees; empty: this process's
  int ignored_signal = 0;                     // ignored from the start, as some launchers do
  int blocked_signal = 0;                     // blocked from the start, likewise
  void (*prepare)(termios&) = nullptr;        // a change to the terminal's settings beforehand
  bool non_blocking = false;                  // the terminal left non-blocking, as crashes leave it
  bool output_to_pipe = false;                // standard output to a pipe this process reads
  bool output_fillable = false;               // and may fill, keeping its writing end
  bool errors_to_pipe = false;                // standard error, likewise, to a pipe of its own
};

// A fresh pseudo-terminal, with the launched program as the leader of its session.
class TerminalRun {
 public:
  explicit TerminalRun(const Launch& launch = {});
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  bool started() const {
    return pid_ > 0;
  }
  pid_t pid() const {
    return pid_;
  }
  void type(std::string_view keys) const;
  void send(int signal_number) const;
  // The terminal's foreground job, whichever process leads it: a shell's child, say.
  pid_t foreground_group() const;
  void send_to_foreground(int signal_number) const;

  // Everything the terminal showed, until `text` appears at or after `from` or the deadline
  // passes.
  const std::string& read_until(std::string_view text, std::size_t from = 0);
  // Whether `text` appears at or after `at` within the deadline; `at` is then where it stands.
  bool shows(std::string_view text, std::size_t& at);
  // The same for the pipe of `output_to_pipe`.
  const std::string& read_output_until(std::string_view text);
  // The dialogue, wherever it goes: the pipe of `output_to_pipe`, or the screen.
  const std::string& read_dialogue_until(std::string_view text);
  // Everything written to the pipe of `errors_to_pipe`, once the program has ended.
  std::string errors() const;
  // The pipe of `output_fillable` filled up, so that the program's next write must wait.
  void fill_output() const;
  // The pipe's reader goes away.
  void close_output();
  // The terminal goes away, as when its window is closed.
  void hang_up();

  // The wait status once the launched program has ended, or nothing if it is still running.
  std::optional<int> status_after(std::chrono::milliseconds limit);
  // Whether the program has stopped (by a signal), within `limit`; its status is taken.
  bool stopped_within(std::chrono::milliseconds limit);
  // The user and system time the program used, once it has ended; -1 before.
  double processor_seconds() const {
    return processor_seconds_;
  }

  termios settings() const;
  void set_settings(const termios& settings) const;
  const termios& settings_before() const {
    return before_;
  }
  const std::string& screen() const {
    return screen_;
  }
  std::size_t count_on_screen(std::string_view text) const;

  // What the next program to read the terminal would get straight away. The settings are the
  // same afterwards.
  std::string left_for_next_reader() const;

 private:
  void read_some(int timeout_ms);

  int master_ = -1;
  int slave_ = -1;
  int output_ = -1;
  int output_writer_ = -1;
  int errors_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  std::string screen_;
  std::string output_text_;
  std::optional<int> status_;
  double processor_seconds_ = -1;
};

}  // namespace terminal_run
