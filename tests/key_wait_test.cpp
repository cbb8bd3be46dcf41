// The end-of-run wait, and the end of input, on a real pseudo-terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "case_table.hpp"
#include "flush_recorder.hpp"
#include "key_wait.hpp"
#include "terminal_run.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;
using namespace terminal_run;

constexpr std::string_view wait_prompt = "Press any key to continue . . . ";

// Runs to the wait after choice 8 and checks that it really waits, without echo.
void reach_the_wait(TerminalRun& run) {
  ASSERT_TRUE(run.started());
  run.read_until("Enter number: ");
  run.type("5 8\n");
  const std::string& screen = run.read_until(wait_prompt);
  ASSERT_NE(screen.find(wait_prompt), std::string::npos) << screen;
  EXPECT_FALSE(run.status_after(still_waiting)) << "the program did not wait for a key";
  EXPECT_TRUE(in_key_settings(run.settings())) << "echo or line mode still on";
}

void expect_exit_zero(TerminalRun& run) {
  const std::optional<int> status = run.status_after(deadline);
  ASSERT_TRUE(status) << "still waiting";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// One key ends the wait: it is not echoed (only the line end follows the prompt), the status is 0
// and the terminal has its settings from before the run.
void one_key_ends_the_wait(TerminalRun& run) {
  const std::size_t shown = run.screen().size();
  run.type("k");
  expect_exit_zero(run);
  EXPECT_EQ(run.screen().substr(shown), "\r\n");
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

// The key has ended the wait: the run ends with status 0 and the terminal as before, and what is
// typed afterwards is left whole for the next reader.
void what_follows_is_kept(TerminalRun& run) {
  std::this_thread::sleep_for(still_waiting);
  run.type("next\n");
  expect_exit_zero(run);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
  EXPECT_EQ(run.left_for_next_reader(), "next\n");
}

// A folder whose only program is a "pause" that announces itself.
class FakePause {
 public:
  static constexpr std::string_view announcement = "a pause on the search path ran";

  FakePause() {
    char pattern[] = "/tmp/number-menu-pause-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      return;
    }
    folder_ = pattern;
    std::ofstream script(folder_ + "/pause");
    script << "#!/bin/sh\necho '" << announcement << "'\n";
    script.close();
    chmod((folder_ + "/pause").c_str(), 0755);
  }
  ~FakePause() {
    unlink((folder_ + "/pause").c_str());
    rmdir(folder_.c_str());
  }
  FakePause(const FakePause&) = delete;
  FakePause& operator=(const FakePause&) = delete;

  const std::string& folder() const {
    return folder_;
  }

 private:
  std::string folder_;
};

TEST(TerminalWait, OneKeyEndsTheWaitWithoutEchoAndRestoresTheTerminal) {
  // Whatever "pause" the search path offers, the wait must not run it.
  const FakePause fake_pause;
  ASSERT_FALSE(fake_pause.folder().empty());
  TerminalRun run({.environment = {"PATH=" + fake_pause.folder() + ":/usr/bin:/bin"}});
  reach_the_wait(run);
  one_key_ends_the_wait(run);
  EXPECT_EQ(run.screen().find(FakePause::announcement), std::string::npos);
}

// Some programs leave the terminal so that a read returns at once; the wait sets its own.
TEST(TerminalWait, WaitsAlsoWhenTheTerminalWasLeftToReturnAtOnce) {
  TerminalRun run({.prepare = [](termios& settings) { settings.c_cc[VMIN] = 0; }});
  reach_the_wait(run);
  one_key_ends_the_wait(run);
}

struct KeyPressCase {
  std::string name;
  std::vector<std::string> pieces;  // what the terminal sends for the key, a few ms apart
};

class KeyPressAtTheWait : public testing::TestWithParam<KeyPressCase> {};

// The rest of a key press must not reach the shell, but typing that follows it must.
TEST_P(KeyPressAtTheWait, IsConsumedWholeAndWhatFollowsIsKept) {
  TerminalRun run;
  reach_the_wait(run);
  for (const std::string& piece : GetParam().pieces) {
    run.type(piece);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  what_follows_is_kept(run);
}

const KeyPressCase key_presses[] = {
    {"Up", {"\x1b[A"}},
    {"F1", {"\x1bOP"}},
    {"PageDown", {"\x1b[6~"}},
    {"LetterInUtf8", {"\xc3\xa9"}},
    {"UpInPieces", {"\x1b", "[", "A"}},
    // Flow control is off during the wait: these are keys too.
    {"CtrlS", {"\x13"}},
    {"CtrlQ", {"\x11"}},
};
INSTANTIATE_TEST_SUITE_P(Keys, KeyPressAtTheWait, testing::ValuesIn(key_presses), NameOfCase());

TEST(TerminalWait, AnIgnoredCtrlCStaysIgnored) {
  TerminalRun run({.ignored_signal = SIGINT});
  reach_the_wait(run);
  run.type("\x03");
  EXPECT_FALSE(run.status_after(still_waiting)) << "Ctrl-C ended the wait";
  one_key_ends_the_wait(run);
}

struct ShellStopCase {
  std::string name;
  std::string while_stopped;  // a command typed at the shell while the job is stopped
  int stops;                  // Ctrl-Z, then fg, this many times
  tcflag_t input_flag_off;    // what that command turns off in the shell's settings
};

class CtrlZUnderAShell : public testing::TestWithParam<ShellStopCase> {};

// Ctrl-Z from an interactive dash, Debian's /bin/sh, which keeps no terminal settings of its own:
// what the terminal has while the job is stopped is what the program leaves, and what the person
// changes meanwhile is kept.
TEST_P(CtrlZUnderAShell, GivesTheShellItsTerminalAndFgWaitsAgain) {
  const ShellStopCase& c = GetParam();
  const std::string dash = "/bin/dash";
  if (access(dash.c_str(), X_OK) != 0) {
    GTEST_SKIP() << "no " << dash;
  }
  constexpr std::string_view shell_prompt = "ready> ";
  TerminalRun shell({.argv = {dash, "-i"},
                     .environment = {"PS1=" + std::string(shell_prompt), "PATH=/usr/bin:/bin"}});
  ASSERT_TRUE(shell.started());
  shell.read_until(shell_prompt);
  const termios shells = shell.settings();

  shell.type(std::string(NUMBER_MENU_EXE) + "\n");
  shell.read_until("Enter number: ");
  shell.type("5 8\n");
  std::size_t at = shell.read_until(wait_prompt).find(wait_prompt);
  ASSERT_NE(at, std::string::npos) << shell.screen();
  std::this_thread::sleep_for(still_waiting);
  EXPECT_TRUE(in_key_settings(shell.settings()));

  for (int stop = 0; stop < c.stops; ++stop) {
    shell.type("\x1a");
    at = shell.read_until(shell_prompt, at).find(shell_prompt, at);
    ASSERT_NE(at, std::string::npos) << "the job did not stop: " << shell.screen();
    EXPECT_TRUE(same_settings(shell.settings(), shells)) << "the stopped job kept its settings";
    if (!c.while_stopped.empty()) {
      shell.type(c.while_stopped + "\n");
      at = shell.read_until(shell_prompt, at + 1).find(shell_prompt, at + 1);
      ASSERT_NE(at, std::string::npos) << shell.screen();
    }
    shell.type("fg\n");
    at = shell.read_until(wait_prompt, at).find(wait_prompt, at);
    ASSERT_NE(at, std::string::npos) << "no prompt after fg: " << shell.screen();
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
    {"OneStop", "", 1, 0},
    {"TwoStops", "", 2, 0},
    {"SettingsChangedWhileStopped", "stty -ixon", 1, IXON},
    // In the background the program stops again when it sets the terminal, until fg.
    {"BackgroundThenFg", "bg", 1, 0},
};
INSTANTIATE_TEST_SUITE_P(Dash, CtrlZUnderAShell, testing::ValuesIn(shell_stops), NameOfCase());

struct UnstoppableCase {
  std::string name;
  int ctrl_z;          // typed this many times at the wait
  int ignored_signal;  // ignored from the start
};

class CtrlZThatCannotStop : public testing::TestWithParam<UnstoppableCase> {};

// The program leads its own session here, so its process group is orphaned and the system
// discards a stop; or Ctrl-Z is ignored. Either way the wait goes on as it was, silently.
TEST_P(CtrlZThatCannotStop, LeavesTheWaitAsItWas) {
  const UnstoppableCase& c = GetParam();
  TerminalRun run({.ignored_signal = c.ignored_signal});
  reach_the_wait(run);
  for (int typed = 0; typed < c.ctrl_z; ++typed) {
    run.type("\x1a");
    EXPECT_FALSE(run.status_after(still_waiting)) << "Ctrl-Z ended the wait";
    EXPECT_TRUE(in_key_settings(run.settings())) << "after Ctrl-Z " << typed + 1;
  }
  EXPECT_EQ(run.count_on_screen(wait_prompt), 1U) << run.screen();
  one_key_ends_the_wait(run);
}

const UnstoppableCase unstoppables[] = {
    {"OrphanedGroup", 1, 0},
    {"OrphanedGroupTwice", 2, 0},
    {"CtrlZIgnored", 1, SIGTSTP},
};
INSTANTIATE_TEST_SUITE_P(Stops, CtrlZThatCannotStop, testing::ValuesIn(unstoppables), NameOfCase());

struct SigstopCase {
  std::string name;
  bool line_mode_while_stopped;  // put back while stopped, as a shell or a debugger may
};

class SigstopAtTheWait : public testing::TestWithParam<SigstopCase> {};

// SIGSTOP cannot be caught, so the terminal keeps the key settings while stopped. After the
// continue the wait sets its own again and asks again; at the end the terminal has what it had
// before the stop, never the key settings.
TEST_P(SigstopAtTheWait, ThenSigcontWaitsAgainInItsOwnSettings) {
  TerminalRun run;
  reach_the_wait(run);
  run.send(SIGSTOP);
  ASSERT_TRUE(run.stopped_within(deadline));
  EXPECT_TRUE(in_key_settings(run.settings()));
  if (GetParam().line_mode_while_stopped) {
    run.set_settings(run.settings_before());
  }
  run.send(SIGCONT);
  run.read_until(wait_prompt, run.screen().find(wait_prompt) + 1);
  EXPECT_FALSE(run.status_after(still_waiting)) << "the continue ended the wait";
  EXPECT_TRUE(in_key_settings(run.settings()));
  EXPECT_EQ(run.count_on_screen(wait_prompt), 2U) << run.screen();
  one_key_ends_the_wait(run);
}

const SigstopCase sigstops[] = {
    {"LineModePutBackWhileStopped", true},
    {"TerminalUntouchedWhileStopped", false},
};
INSTANTIATE_TEST_SUITE_P(Sigstop, SigstopAtTheWait, testing::ValuesIn(sigstops), NameOfCase());

// Signals that wait while the program is stopped arrive together on the continue: the first one
// handled ends the program, and the others cannot interrupt its handler.
TEST(TerminalWait, SignalsArrivingTogetherEndItByTheFirstHandled) {
  TerminalRun run;
  reach_the_wait(run);
  run.send(SIGSTOP);
  ASSERT_TRUE(run.stopped_within(deadline));
  run.send(SIGTERM);
  run.send(SIGINT);
  run.send(SIGCONT);
  const std::optional<int> status = run.status_after(deadline);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status));
  // The system hands over the lowest number first.
  EXPECT_EQ(WTERMSIG(*status), SIGINT);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

// The terminal goes while the job is stopped, its hangup ignored: the program must end, not spin.
TEST(TerminalWait, EndsWhenTheTerminalHungUpWhileStopped) {
  TerminalRun run({.ignored_signal = SIGHUP});
  reach_the_wait(run);
  run.send(SIGSTOP);
  ASSERT_TRUE(run.stopped_within(deadline));
  run.hang_up();
  run.send(SIGCONT);
  const std::optional<int> status = run.status_after(deadline);
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(WIFEXITED(*status));
}

struct DrainInterruption {
  std::string name;
  std::string keys;  // typed a few milliseconds after the key, or else
  bool stop_and_continue;
};

class InterruptedKeyPress : public testing::TestWithParam<DrainInterruption> {};

// A stop that comes while the rest of the key press is being dropped: the key was pressed, the
// run ends, and what is typed afterwards is the shell's.
TEST_P(InterruptedKeyPress, EndsTheRunAndKeepsWhatFollows) {
  const DrainInterruption& c = GetParam();
  TerminalRun run;
  reach_the_wait(run);
  run.type("k");
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (c.stop_and_continue) {
    run.send(SIGSTOP);
    ASSERT_TRUE(run.stopped_within(deadline));
    run.send(SIGCONT);
  } else {
    run.type(c.keys);
  }
  what_follows_is_kept(run);
}

const DrainInterruption drain_interruptions[] = {
    {"CtrlZ", "\x1a", false},
    {"StopAndContinue", "", true},
};
INSTANTIATE_TEST_SUITE_P(Drain, InterruptedKeyPress, testing::ValuesIn(drain_interruptions),
                         NameOfCase());

struct Interruption {
  std::string name;
  std::string keys;   // typed at the wait, or
  int signal_number;  // sent to the program when no keys are typed
  int ends_with;      // the signal the program dies of
};

class SignalAtTheWait : public testing::TestWithParam<Interruption> {};

TEST_P(SignalAtTheWait, EndsTheProgramByThatSignalAndRestoresTheTerminal) {
  const Interruption& c = GetParam();
  TerminalRun run;
  reach_the_wait(run);
  if (c.signal_number != 0) {
    run.send(c.signal_number);
  } else {
    run.type(c.keys);
  }
  const std::optional<int> status = run.status_after(deadline);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), c.ends_with);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

const Interruption interruptions[] = {
    {"CtrlC", "\x03", 0, SIGINT},        {"CtrlBackslash", "\x1c", 0, SIGQUIT},
    {"Term", "", SIGTERM, SIGTERM},      {"Hangup", "", SIGHUP, SIGHUP},
    {"User1", "", SIGUSR1, SIGUSR1},     {"Alarm", "", SIGALRM, SIGALRM},
    {"Profiling", "", SIGPROF, SIGPROF}, {"FirstRealTime", "", SIGRTMIN, SIGRTMIN},
};
INSTANTIATE_TEST_SUITE_P(Signals, SignalAtTheWait, testing::ValuesIn(interruptions), NameOfCase());

struct EndOfInputCase {
  std::string name;
  std::string typed;   // before Ctrl-D
  std::string prompt;  // at which Ctrl-D is typed
};

class EndOfInputAtATerminal : public testing::TestWithParam<EndOfInputCase> {};

// Only choice 8 leads to the wait: when the input ends, the run ends at once.
TEST_P(EndOfInputAtATerminal, EndsTheRunAtOnceWithoutTheWait) {
  const EndOfInputCase& c = GetParam();
  TerminalRun run;
  ASSERT_TRUE(run.started());
  run.read_until("Enter number: ");
  run.type(c.typed);
  run.read_until(c.prompt);
  const std::size_t shown = run.screen().size();
  run.type("\x04");
  expect_exit_zero(run);
  EXPECT_EQ(run.screen().substr(shown), "\r\n");
  EXPECT_EQ(run.screen().find(wait_prompt), std::string::npos);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

const EndOfInputCase ends_of_input[] = {
    {"AtTheNumberPrompt", "", "Enter number: "},
    {"AtTheChoicePrompt", "5\n", "Enter a menu choice: "},
};
INSTANTIATE_TEST_SUITE_P(CtrlD, EndOfInputAtATerminal, testing::ValuesIn(ends_of_input),
                         NameOfCase());

// A number ended by Ctrl-D is handed over by it; the next Ctrl-D ends the input for good, and the
// choice prompt after it must not wait for a third.
TEST(TerminalEndOfInput, CtrlDAfterANumberAndAgainEndsTheRun) {
  TerminalRun run;
  ASSERT_TRUE(run.started());
  run.read_until("Enter number: ");
  run.type("42\x04");
  run.read_until("42");
  run.type("\x04");
  expect_exit_zero(run);
  EXPECT_TRUE(run.screen().ends_with("8) Exit \r\n\r\nEnter a menu choice: \r\n")) << run.screen();
}

// A terminal left non-blocking (some programs leave it so when they crash) is waited on as any
// other: the dialogue waits for typing, and the wait for a key.
TEST(TerminalWait, WaitsAlsoOnANonBlockingTerminal) {
  TerminalRun run({.non_blocking = true});
  ASSERT_TRUE(run.started());
  run.read_until("Enter number: ");
  EXPECT_FALSE(run.status_after(still_waiting)) << "the dialogue did not wait: " << run.screen();
  reach_the_wait(run);
  one_key_ends_the_wait(run);
}

struct LostWaitOutputCase {
  std::string name;
  bool after_the_prompt;  // the reader goes away after the wait's prompt, and a key is pressed
};

class LostOutputAtTheWait : public testing::TestWithParam<LostWaitOutputCase> {};

// Standard output a pipe whose reader goes away, SIGPIPE ignored: the wait's own output is lost,
// and the run says so as for any lost output.
TEST_P(LostOutputAtTheWait, FailsWithOneLineAndRestoresTheTerminal) {
  TerminalRun run({.ignored_signal = SIGPIPE, .output_to_pipe = true});
  ASSERT_TRUE(run.started());
  run.type("5\n");
  run.read_output_until("Enter a menu choice: ");
  if (GetParam().after_the_prompt) {
    run.type("8\n");
    ASSERT_TRUE(run.read_output_until(wait_prompt).ends_with(wait_prompt));
    run.close_output();
    run.type("k");
  } else {
    run.close_output();
    run.type("8\n");
  }
  const std::optional<int> status = run.status_after(deadline);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  const std::string line = "number-menu: cannot write to standard output: Broken pipe\r\n";
  EXPECT_EQ(run.count_on_screen("number-menu:"), 1U) << run.screen();
  EXPECT_EQ(run.count_on_screen(line), 1U) << run.screen();
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

const LostWaitOutputCase lost_wait_outputs[] = {
    {"BeforeThePrompt", false},
    {"AfterThePrompt", true},
};
INSTANTIATE_TEST_SUITE_P(ReaderGone, LostOutputAtTheWait, testing::ValuesIn(lost_wait_outputs),
                         NameOfCase());

// The wait in this process, on a pseudo-terminal put in place of standard input, with a key
// already typed: its flushes can be counted and refused one at a time.
class InProcessTerminal {
 public:
  InProcessTerminal() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) == 0) {
      saved_input_ = dup(STDIN_FILENO);
      dup2(slave_, STDIN_FILENO);
      tcgetattr(slave_, &before_);
    }
  }
  ~InProcessTerminal() {
    if (saved_input_ >= 0) {
      dup2(saved_input_, STDIN_FILENO);
      close(saved_input_);
    }
    close(master_);
    close(slave_);
  }
  InProcessTerminal(const InProcessTerminal&) = delete;
  InProcessTerminal& operator=(const InProcessTerminal&) = delete;

  bool ready() const {
    return saved_input_ >= 0;
  }
  void type(std::string_view keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  bool settings_as_before() const {
    termios now{};
    tcgetattr(slave_, &now);
    return same_settings(now, before_);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  int saved_input_ = -1;
  termios before_{};
};

struct WaitFlushCase {
  std::string name;
  std::size_t failing_flush;  // 0: none
  bool output_written;
  std::string written;
};

class WaitFlush : public testing::TestWithParam<WaitFlushCase> {};

TEST_P(WaitFlush, ReportsWhetherItsOutputWasWritten) {
  const WaitFlushCase& c = GetParam();
  const InProcessTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  terminal.type("k");
  FlushRecorder recorder(c.failing_flush);
  std::ostream out(&recorder);
  EXPECT_EQ(number_menu::wait_for_key(out).output_written, c.output_written);
  EXPECT_EQ(recorder.str(), c.written);
  EXPECT_TRUE(terminal.settings_as_before());
  // Flushed first, for what came before; then after the prompt and after the line end.
  std::vector<std::size_t> every_flush = {0, wait_prompt.size(), wait_prompt.size() + 1};
  if (c.failing_flush != 0) {
    every_flush.resize(c.failing_flush);
  }
  EXPECT_EQ(recorder.flushed_at, every_flush);
}

const WaitFlushCase wait_flushes[] = {
    {"AllWritten", 0, true, std::string(wait_prompt) + "\n"},
    {"BeforeTheWait", 1, false, ""},
    {"Prompt", 2, false, std::string(wait_prompt)},
    {"LineEndAfterTheKey", 3, false, std::string(wait_prompt) + "\n"},
};
INSTANTIATE_TEST_SUITE_P(AtEachFlush, WaitFlush, testing::ValuesIn(wait_flushes), NameOfCase());

}  // namespace
