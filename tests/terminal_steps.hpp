#pragma once

// Steps and checks that the tests on a pseudo-terminal share: reaching the wait, and how a run
// ends. POSIX only.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "failure_lines.hpp"
#include "key_wait.hpp"
#include "terminal_run.hpp"

namespace terminal_steps {

using terminal_run::TerminalRun;

constexpr std::string_view wait_prompt = "Press any key to continue . . . ";

// Bytes sent this far apart belong to one key press; after the later one, what is typed is not.
constexpr auto within_a_key_press = number_menu::key_press_time / 10;
constexpr auto after_a_key_press = number_menu::key_press_time + terminal_run::still_waiting;

// Long enough for the wait to have looked at the foreground once more, on a busy machine too.
constexpr auto after_a_foreground_look = number_menu::foreground_look + std::chrono::seconds(2);

// Runs to the wait after choice 8 and checks that it really waits, without echo.
inline void reach_the_wait(TerminalRun& run) {
  ASSERT_TRUE(run.started());
  run.read_dialogue_until("Enter number: ");
  run.type("5 8\n");
  const std::string& screen = run.read_dialogue_until(wait_prompt);
  ASSERT_NE(screen.find(wait_prompt), std::string::npos) << screen;
  EXPECT_FALSE(run.status_after(terminal_run::still_waiting))
      << "the program did not wait for a key";
  EXPECT_TRUE(terminal_run::in_key_settings(run.settings())) << "echo or line mode still on";
}

inline void expect_exit_status(TerminalRun& run, int expected) {
  const std::optional<int> status = run.status_after(terminal_run::deadline);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), expected);
}

inline void expect_ended_by(TerminalRun& run, int signal_number) {
  const std::optional<int> status = run.status_after(terminal_run::deadline);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFSIGNALED(*status)) << "exited with " << WEXITSTATUS(*status);
  EXPECT_EQ(WTERMSIG(*status), signal_number);
}

// Stopped by SIGSTOP, which nothing can catch; the test goes on once it has stopped.
inline void stop(TerminalRun& run) {
  run.send(SIGSTOP);
  ASSERT_TRUE(run.stopped_within(terminal_run::deadline)) << "it did not stop";
}

// A text as a terminal shows it: each line end as CR LF.
inline std::string as_on_a_terminal(const std::string& text) {
  std::string on_screen;
  for (const char c : text) {
    on_screen += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return on_screen;
}

inline void expect_exit_zero(TerminalRun& run) {
  expect_exit_status(run, 0);
}

// One key ends the wait: it is not echoed (only the line end follows the prompt), the status is 0
// and the terminal has its settings from before the run.
inline void one_key_ends_the_wait(TerminalRun& run) {
  const std::size_t shown = run.screen().size();
  run.type("k");
  expect_exit_zero(run);
  EXPECT_EQ(run.screen().substr(shown), "\r\n");
  EXPECT_TRUE(terminal_run::same_settings(run.settings(), run.settings_before()));
}

// The terminal has gone, its hang-up ignored, with standard output and standard error elsewhere
// (as under nohup): the run fails with one line, as for any input that cannot be read.
inline void fails_for_the_hang_up(TerminalRun& run) {
  expect_exit_status(run, 1);
  EXPECT_EQ(run.errors(), failure_lines::cannot_read(EIO));
}

}  // namespace terminal_steps
