// The end-of-run wait on a real pseudo-terminal under an interactive shell (dash): stops and fg,
// jobs in the background, and a shell that takes its terminal back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "case_table.hpp"
#include "terminal_run.hpp"
#include "terminal_steps.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;
using namespace terminal_run;
using namespace terminal_steps;

struct ShellStopCase {
  std::string name;
  std::vector<std::string> while_stopped;  // commands typed at the shell while the job is stopped
  int stops;                               // stopped, then fg, this many times
  tcflag_t input_flag_off;                 // what those commands turn off in the shell's settings
  int stop_signal = 0;            // sent to the foreground job to stop it; 0: Ctrl-Z is typed
  bool continue_ignored = false;  // started with SIGCONT ignored, as `trap '' CONT` leaves it
};

// An interactive shell on a terminal of its own, its prompt known: by default dash, Debian's
// /bin/sh, which keeps no terminal settings of its own, so what the terminal has while the job is
// stopped is what the program leaves.
class ShellRun {
 public:
  static constexpr std::string_view prompt = "ready> ";
  static constexpr const char* dash = "/bin/dash";

  explicit ShellRun(std::vector<std::string> shell = {dash, "-i"})
      : shell_({.argv = std::move(shell),
                .environment = {"PS1=" + std::string(prompt), "PATH=/usr/bin:/bin"}}) {}

  static bool available() {
    return access(dash, X_OK) == 0;
  }
  TerminalRun& terminal() {
    return shell_;
  }
  // Types a command line and waits for the next prompt after `at`; `at` is then where it stands.
  bool run(const std::string& command, std::size_t& at) {
    shell_.type(command + "\n");
    ++at;
    return shell_.shows(prompt, at);
  }
  // Starts the program by `command` and runs it to the wait; where its prompt is.
  std::size_t start_and_reach_the_wait(const std::string& command) {
    shell_.read_until(prompt);
    settings_ = shell_.settings();
    shell_.type(command + "\n");
    shell_.read_until("Enter number: ");
    shell_.type("5 8\n");
    const std::size_t at = shell_.read_until(wait_prompt).find(wait_prompt);
    std::this_thread::sleep_for(still_waiting);
    return at;
  }
  // The shell's own settings, from before the program started.
  const termios& settings() const {
    return settings_;
  }

 private:
  TerminalRun shell_;
  termios settings_{};
};

// The program run under dash to its wait.
class UnderDash : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_A_PSEUDO_TERMINAL();
    if (!ShellRun::available()) {
      GTEST_SKIP() << "no " << ShellRun::dash;
    }
    ASSERT_TRUE(dash_.terminal().started());
    at_ = dash_.start_and_reach_the_wait(command());
    ASSERT_NE(at_, std::string::npos) << dash_.terminal().screen();
  }
  // The command line typed at the shell.
  virtual std::string command() const {
    return program_command_line();
  }

  ShellRun dash_;
  std::size_t at_ = 0;  // where the wait's last prompt, or the shell's, stands on the screen
};

class StopUnderAShell : public UnderDash, public testing::WithParamInterface<ShellStopCase> {
 protected:
  std::string command() const override {
    return GetParam().continue_ignored
               ? "sh -c \"trap '' CONT; exec " + program_command_line() + "\""
               : UnderDash::command();
  }
};

// Stopped by Ctrl-Z, or in the foreground by a signal for a background job's terminal use: the
// shell has its terminal while the job is stopped, what the person changes meanwhile is kept, and
// fg waits again.
TEST_P(StopUnderAShell, GivesTheShellItsTerminalAndFgWaitsAgain) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const ShellStopCase& c = GetParam();
  TerminalRun& shell = dash_.terminal();
  std::size_t& at = at_;
  EXPECT_TRUE(in_key_settings(shell.settings()));
  const termios shells = dash_.settings();
  const std::string_view shell_prompt = ShellRun::prompt;

  for (int stop = 0; stop < c.stops; ++stop) {
    if (c.stop_signal != 0) {
      shell.send_to_foreground(c.stop_signal);
    } else {
      shell.type("\x1a");
    }
    ASSERT_TRUE(shell.shows(shell_prompt, at)) << "the job did not stop: " << shell.screen();
    EXPECT_TRUE(same_settings(shell.settings(), shells)) << "the stopped job kept its settings";
    for (const std::string& command : c.while_stopped) {
      ASSERT_TRUE(dash_.run(command, at)) << shell.screen();
      std::this_thread::sleep_for(still_waiting);
    }
    shell.type("fg\n");
    ASSERT_TRUE(shell.shows(wait_prompt, at)) << "no prompt after fg: " << shell.screen();
    std::this_thread::sleep_for(still_waiting);
    EXPECT_TRUE(in_key_settings(shell.settings()));
    EXPECT_EQ(shell.screen().find(shell_prompt, at), std::string::npos) << "the job ended on fg";
  }
  EXPECT_EQ(shell.count_on_screen(wait_prompt), static_cast<std::size_t>(c.stops) + 1);

  shell.type("k");
  const std::size_t prompt_end = at + wait_prompt.size();
  const std::string& screen = shell.read_until(shell_prompt, prompt_end);
  // Not echoed: the line ends, and the shell asks again.
  EXPECT_EQ(screen.substr(prompt_end), "\r\n" + std::string(shell_prompt));
  shell.type("echo status=$?\n");
  EXPECT_NE(shell.read_until("status=0").find("status=0"), std::string::npos) << shell.screen();
  termios expected = shells;
  expected.c_iflag &= ~c.input_flag_off;
  EXPECT_TRUE(same_settings(shell.settings(), expected));
}

const ShellStopCase shell_stops[] = {
    {"OneStop", {}, 1, 0},
    {"TwoStops", {}, 2, 0},
    {"SettingsChangedWhileStopped", {"stty -ixon"}, 1, IXON},
    // Changed while the job waits in the background to be brought back: the person's too.
    {"SettingsChangedInTheBackground", {"bg", "stty -ixon"}, 1, IXON},
    // In the background the program stops again before it sets the terminal, until fg.
    {"BackgroundThenFg", {"bg"}, 1, 0},
    // What the terminal has while the job runs in the background is the shell's, not the person's:
    // the settings put back at the end are those of the fg.
    {"BackgroundWithOtherSettingsThenFg", {"stty -echo; bg", "stty echo"}, 1, 0},
    // Sent to the job in the foreground, these stop it as Ctrl-Z does.
    {"TtouInTheForeground", {}, 1, 0, SIGTTOU},
    {"TtinInTheForeground", {}, 1, 0, SIGTTIN},
    // Ignoring SIGCONT keeps no process stopped: the wait must see its continues all the same.
    {"SettingsChangedWithContinueIgnored", {"stty -ixon"}, 1, IXON, 0, true},
    {"BackgroundThenFgWithContinueIgnored", {"bg"}, 1, 0, 0, true},
};
INSTANTIATE_TEST_SUITE_P(Dash, StopUnderAShell, testing::ValuesIn(shell_stops), NameOfCase());

// A stop and an ending signal sent together to the job at the wait, as a supervisor that suspends
// a job and then ends it: the job ends by the ending signal, at once or once fg continues it,
// never well.
TEST_F(UnderDash, AStopThenAnEndingSignalEndTheJobByTheEndingOne) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  TerminalRun& shell = dash_.terminal();
  const pid_t job = shell.foreground_group();
  // Never 0 or less, which would signal this test's own group, or every process.
  ASSERT_GT(job, 1);
  kill(job, SIGTSTP);
  kill(job, SIGVTALRM);
  std::size_t at = at_;
  ASSERT_TRUE(shell.shows(ShellRun::prompt, at)) << "the job went on: " << shell.screen();
  // By the signal's name, which the shell gives in its own numbers (an emulated program's signals
  // are the machine's to the shell).
  ASSERT_TRUE(dash_.run("echo status=$(kill -l $?)", at)) << shell.screen();
  if (shell.screen().rfind("status=TSTP") != std::string::npos) {
    // Stopped first: the ending signal came while it was stopped.
    ASSERT_TRUE(dash_.run("fg; echo status=$(kill -l $?)", at)) << shell.screen();
  }
  EXPECT_NE(shell.screen().find("status=VTALRM"), std::string::npos) << shell.screen();
  EXPECT_TRUE(same_settings(shell.settings(), dash_.settings()));
}

struct BackgroundEndCase {
  std::string name;
  bool from_a_later_job;  // else by the shell's own kill, while the shell has the terminal
};

class BackgroundEnd : public UnderDash, public testing::WithParamInterface<BackgroundEndCase> {};

// A job in the background must not set the terminal, not even to put it back as it ends: what the
// shell has set meanwhile stays. The signals come while the shell or a later job has the terminal,
// whose process group may be numbered above or below the program's.
TEST_P(BackgroundEnd, LeavesTheShellsSettings) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  TerminalRun& shell = dash_.terminal();
  std::size_t& at = at_;
  const pid_t job = shell.foreground_group();
  // Typed into `kill -TERM -GROUP`: 0 or less would signal the shell's group, or every process.
  ASSERT_GT(job, 1);
  const std::string group = std::to_string(job);
  shell.type("\x1a");
  ASSERT_TRUE(shell.shows(ShellRun::prompt, at)) << "the job did not stop: " << shell.screen();
  const std::size_t stopped_at = at;
  const std::string kills = "kill -TERM -" + group + "; kill -CONT -" + group;
  const std::string signal_it =
      GetParam().from_a_later_job ? "sh -c '" + kills + "; sleep 1'" : kills;
  for (const std::string& command : {std::string("bg"), std::string("stty -echo"), signal_it}) {
    ASSERT_TRUE(dash_.run(command, at)) << shell.screen();
    std::this_thread::sleep_for(still_waiting);
  }
  // The shell reports how its job ended, before one of its next prompts.
  shell.type("\n");
  EXPECT_NE(shell.read_until("Terminated", stopped_at).find("Terminated", stopped_at),
            std::string::npos)
      << shell.screen();
  termios expected = dash_.settings();
  expected.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  EXPECT_TRUE(same_settings(shell.settings(), expected)) << "the job set the shell's terminal";
}

const BackgroundEndCase background_ends[] = {
    {"ByALaterJob", true},
    {"ByTheShellsOwnKill", false},
};
INSTANTIATE_TEST_SUITE_P(Dash, BackgroundEnd, testing::ValuesIn(background_ends), NameOfCase());

class UnderDashWithTtouIgnored : public UnderDash {
 protected:
  std::string command() const override {
    return "sh -c \"trap '' TTOU; exec " + program_command_line() + "\"";
  }
};

// With SIGTTOU ignored nothing stops a job in the background that would set its terminal: continued
// by bg, the wait must leave the terminal alone and fail the run.
TEST_F(UnderDashWithTtouIgnored, AJobInTheBackgroundThatCannotStopFailsAndLeavesTheTerminal) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  TerminalRun& shell = dash_.terminal();
  std::size_t& at = at_;
  shell.type("\x1a");
  ASSERT_TRUE(shell.shows(ShellRun::prompt, at)) << "the job did not stop: " << shell.screen();
  ASSERT_TRUE(dash_.run("bg; wait %1; echo status=$?", at)) << shell.screen();
  EXPECT_NE(shell.screen().find("status=1"), std::string::npos) << shell.screen();
  EXPECT_EQ(shell.count_on_screen(wait_prompt), 1U) << shell.screen();
  EXPECT_TRUE(same_settings(shell.settings(), dash_.settings())) << "the job set the terminal";
}

// The program run to its wait by a wrapper, `sh -c "number-menu; ..."`, whose death gives the
// terminal back to the shell without a signal to the program.
class UnderDashInAWrapper : public UnderDash {
 protected:
  std::string command() const override {
    return "sh -c \"" + program_command_line() + "; echo the wrapper went on\"";
  }
  // Kills the wrapper, and waits for the shell to prompt again.
  void kill_the_wrapper() {
    TerminalRun& shell = dash_.terminal();
    const pid_t wrapper = shell.foreground_group();
    // Never 0 or less, which would signal this test's own group, or every process.
    ASSERT_GT(wrapper, 1);
    group_ = wrapper;
    kill(wrapper, SIGKILL);
    ASSERT_TRUE(shell.shows(ShellRun::prompt, at_)) << "the shell did not take its terminal back";
    killed_at_ = at_;
  }
  // The program, orphaned, ends by itself, with nothing to stop it and no terminal to read.
  void expect_the_program_ended() {
    const std::string failure = as_on_a_terminal(failure_lines::cannot_read(EIO));
    TerminalRun& shell = dash_.terminal();
    EXPECT_NE(shell.read_until(failure, killed_at_).find(failure, killed_at_), std::string::npos)
        << shell.screen();
    EXPECT_EQ(shell.screen().find("the wrapper went on", killed_at_), std::string::npos);
  }

  // Whether the shell has its own settings back within `limit` of now.
  bool settings_back_within(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!same_settings(dash_.terminal().settings(), dash_.settings()) &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return same_settings(dash_.terminal().settings(), dash_.settings());
  }
  // Whether the wrapper's job, the program in it, has gone within `limit` of now.
  bool gone_within(std::chrono::milliseconds limit) const {
    if (group_ <= 1) {
      return false;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    while (kill(-group_, 0) == 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return kill(-group_, 0) != 0;
  }

  std::size_t killed_at_ = 0;  // where the shell's prompt after the kill stands on the screen
  pid_t group_ = -1;           // the wrapper's job: the program's process group
};

// The wait notices within a second that its terminal is the shell's again: it puts back the
// settings it found, so the person sees their typing, and ends.
TEST_F(UnderDashInAWrapper, AKilledWrapperGivesTheShellItsSettingsBack) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  kill_the_wrapper();
  EXPECT_TRUE(settings_back_within(after_a_foreground_look)) << "line mode and echo not back";
  expect_the_program_ended();
}

// Killed after the wait has already looked once, and found the terminal its own: the next look
// finds it the shell's.
TEST_F(UnderDashInAWrapper, AWrapperKilledAfterALookGivesTheShellItsSettingsBack) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  std::this_thread::sleep_for(number_menu::foreground_look + still_waiting);
  kill_the_wrapper();
  EXPECT_TRUE(settings_back_within(after_a_foreground_look)) << "line mode and echo not back";
  expect_the_program_ended();
}

struct AfterTheWrapperCase {
  std::string name;
  std::string typed;      // at the shell's prompt, at once, or
  int signal_number = 0;  // sent to the program at once
};

class SoonAfterTheWrapper : public UnderDashInAWrapper,
                            public testing::WithParamInterface<AfterTheWrapperCase> {};

// Whatever reaches the wait before it looks at the foreground again, the program puts back the
// settings it found, as the terminal still has the wait's own, and goes.
TEST_P(SoonAfterTheWrapper, GivesTheShellItsSettingsBackAndGoes) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const AfterTheWrapperCase& c = GetParam();
  kill_the_wrapper();
  if (c.signal_number != 0 && group_ > 1) {
    kill(-group_, c.signal_number);
  } else {
    dash_.terminal().type(c.typed);
  }
  EXPECT_TRUE(settings_back_within(after_a_foreground_look)) << "line mode and echo not back";
  EXPECT_TRUE(gone_within(deadline)) << "the program is still there";
}

const AfterTheWrapperCase soon_after[] = {
    {"ALineTyped", "true\n"},
    {"Term", "", SIGTERM},
    {"Continue", "", SIGCONT},
};
INSTANTIATE_TEST_SUITE_P(Dash, SoonAfterTheWrapper, testing::ValuesIn(soon_after), NameOfCase());

// Settings that another program made before the wait noticed are not the wait's own, and stay.
// They are set from here, as `stty` in another window would: a line typed at the shell would
// wake the wait at once, racing the shell's own command.
TEST_F(UnderDashInAWrapper, KeepsWhatTheShellSetMeanwhile) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  kill_the_wrapper();
  termios changed = dash_.terminal().settings();
  changed.c_lflag |= ICANON | ECHO;
  changed.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  dash_.terminal().set_settings(changed);
  expect_the_program_ended();
  const termios now = dash_.terminal().settings();
  EXPECT_EQ(now.c_lflag & ISIG, 0U) << "the wait put its own settings over the shell's";
  EXPECT_NE(now.c_lflag & ICANON, 0U);
}

// Whether every process of `group` has stopped within `limit`. bash, which knows only the wrapper,
// says a job has stopped once the wrapper has; on a busy machine the program may stop later, and
// a continue sent before it did would be lost. Only where /proc tells: elsewhere, a pause.
bool group_stopped_within(pid_t group, std::chrono::milliseconds limit) {
#if NUMBER_MENU_HAVE_PROC
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    bool any = false;
    bool all_stopped = true;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
        continue;
      }
      // After the command's name: the state, the parent and the process group.
      std::istringstream fields(line.substr(line.rfind(')') + 1));
      char state = 0;
      long parent = 0;
      long process_group = 0;
      if (fields >> state >> parent >> process_group && process_group == group) {
        any = true;
        all_stopped = all_stopped && (state == 'T' || state == 't');
      }
    }
    if (any && all_stopped) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return false;
#else
  std::this_thread::sleep_for(limit / 4);
  return true;
#endif
}

struct WrappedCase {
  std::string name;
  std::string command;  // the program's command line within it
};

class WrappedUnderBash : public testing::TestWithParam<WrappedCase> {};

// The program is not alone in its job, wrapped or piped: its stop in the background stops the
// whole job, as the terminal would, so that bash's fg continues it. Ctrl-Z, bg, fg, then a key:
// the prompt comes back, and the run ends well with the terminal as before.
TEST_P(WrappedUnderBash, ComesBackOnFgAfterBg) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  constexpr const char* bash = "/bin/bash";
  if (access(bash, X_OK) != 0) {
    GTEST_SKIP() << "no " << bash;
  }
  ShellRun shell_run({bash, "--norc", "--noprofile", "--noediting", "-i"});
  TerminalRun& shell = shell_run.terminal();
  ASSERT_TRUE(shell.started());
  const std::string command = GetParam().command;
  std::size_t at = shell_run.start_and_reach_the_wait(command.substr(0, command.find('@')) +
                                                      program_command_line() +
                                                      command.substr(command.find('@') + 1));
  ASSERT_NE(at, std::string::npos) << shell.screen();
  const pid_t job = shell.foreground_group();
  ASSERT_GT(job, 0);
  shell.type("\x1a");
  ASSERT_TRUE(shell.shows(ShellRun::prompt, at)) << "the job did not stop: " << shell.screen();
  ASSERT_TRUE(group_stopped_within(job, deadline)) << "the program did not stop";
  ASSERT_TRUE(shell_run.run("bg", at)) << shell.screen();
  // In the background the program stops its job again.
  std::this_thread::sleep_for(still_waiting);
  ASSERT_TRUE(group_stopped_within(job, deadline)) << "the job did not stop in the background";
  shell.type("fg\n");
  ASSERT_TRUE(shell.shows(wait_prompt, at)) << "no prompt after fg: " << shell.screen();
  std::this_thread::sleep_for(still_waiting);
  shell.type("k");
  ASSERT_TRUE(shell.shows(ShellRun::prompt, at)) << "the wait did not end: " << shell.screen();
  shell.type("echo status=$?\n");
  EXPECT_NE(shell.read_until("status=0", at).find("status=0", at), std::string::npos)
      << shell.screen();
  EXPECT_TRUE(same_settings(shell.settings(), shell_run.settings()));
}

// `@` stands for the program's command line.
const WrappedCase wrapped[] = {
    {"Wrapped", "sh -c \"@; echo the wrapper went on\""},
    {"Piped", "@ | tee /dev/null"},
};
INSTANTIATE_TEST_SUITE_P(Bash, WrappedUnderBash, testing::ValuesIn(wrapped), NameOfCase());

}  // namespace
