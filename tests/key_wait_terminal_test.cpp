// The end-of-run wait on a real pseudo-terminal, leading its own session: keys, stops and signals
// (its hang-ups are with the prompts', in console_terminal_test.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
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

// The key has ended the wait: the run ends with status 0 and the terminal as before, and what is
// typed afterwards is left whole for the next reader.
void what_follows_is_kept(TerminalRun& run) {
  std::this_thread::sleep_for(after_a_key_press);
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
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  // Whatever "pause" the search path offers, the wait must not run it.
  const FakePause fake_pause;
  ASSERT_FALSE(fake_pause.folder().empty());
  TerminalRun run({.environment = {"PATH=" + fake_pause.folder() + ":/usr/bin:/bin"}});
  reach_the_wait(run);
  one_key_ends_the_wait(run);
  EXPECT_EQ(run.screen().find(FakePause::announcement), std::string::npos);
}

// Some programs leave the terminal so that a read returns at once; the wait sets its own: one
// byte at a time, unechoed, flow control and the extensions off, and Ctrl-C still a signal.
TEST(TerminalWait, WaitsAlsoWhenTheTerminalWasLeftToReturnAtOnce) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  TerminalRun run({.prepare = [](termios& settings) { settings.c_cc[VMIN] = 0; }});
  reach_the_wait(run);
  const termios now = run.settings();
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | IEXTEN), 0U);
  EXPECT_EQ(now.c_lflag & ISIG, run.settings_before().c_lflag & ISIG);
  EXPECT_EQ(now.c_iflag & IXON, 0U);
  EXPECT_EQ(now.c_cc[VMIN], 1);
  EXPECT_EQ(now.c_cc[VTIME], 0);
  one_key_ends_the_wait(run);
}

// With line mode put back from outside (stty in another window, say), Ctrl-D at the wait is the
// end of the input, and the run ends well.
TEST(TerminalWait, EndOfTheInputAtTheWaitIsNoFailure) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  TerminalRun run({.errors_to_pipe = true});
  reach_the_wait(run);
  // Ctrl-D named again: where VEOF and VMIN share a place (SPARC), the wait's VMIN took it.
  termios line_mode = run.settings();
  line_mode.c_lflag |= ICANON | ECHO;
  line_mode.c_cc[VEOF] = 0x04;
  run.set_settings(line_mode);
  run.type("\x04");
  expect_exit_zero(run);
  EXPECT_EQ(run.errors(), "");
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

struct NoRoomCase {
  std::string name;
  bool reader_comes;  // the pipe is read after all, and a key ends the wait; else a signal ends it
};

class NoRoomForThePrompt : public testing::TestWithParam<NoRoomCase> {};

// The output a pipe that nobody reads, full when the wait is to write its prompt again after a
// stop: the prompt waits for room, looking again every second, while a signal still ends the run
// by that signal, the terminal put back; once the reader makes room, the prompt shows.
TEST_P(NoRoomForThePrompt, WaitsForRoomWithoutHoldingOffSignals) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  TerminalRun run({.output_to_pipe = true, .output_fillable = true});
  reach_the_wait(run);
  stop(run);
  run.fill_output();
  run.send(SIGCONT);
  EXPECT_FALSE(run.status_after(number_menu::foreground_look + still_waiting));
  if (GetParam().reader_comes) {
    const std::string& out = run.read_output_until("f" + std::string(wait_prompt));
    EXPECT_TRUE(out.ends_with(wait_prompt)) << "no prompt once there was room";
    run.type("k");
    expect_exit_zero(run);
  } else {
    run.send(SIGTERM);
    expect_ended_by(run, SIGTERM);
  }
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

const NoRoomCase no_room[] = {
    {"SignalMeanwhile", false},
    {"ReaderComes", true},
};
INSTANTIATE_TEST_SUITE_P(FullOutput, NoRoomForThePrompt, testing::ValuesIn(no_room), NameOfCase());

struct KeyPressCase {
  std::string name;
  std::vector<std::string> pieces;  // what the terminal sends for the key, a few ms apart
};

class KeyPressAtTheWait : public testing::TestWithParam<KeyPressCase> {};

// The rest of a key press must not reach the shell, but typing that follows it must.
TEST_P(KeyPressAtTheWait, IsConsumedWholeAndWhatFollowsIsKept) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  TerminalRun run;
  reach_the_wait(run);
  for (const std::string& piece : GetParam().pieces) {
    run.type(piece);
    std::this_thread::sleep_for(within_a_key_press);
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

struct StopChangeCase {
  std::string name;
  void (*change)(termios&);  // made to the wait's settings while it is stopped; none: kept
  void (*before)(termios&) = nullptr;  // made before the run, to have something to change
};

class ChangedWhileStopped : public testing::TestWithParam<StopChangeCase> {};

// Whatever was changed while the program was stopped, in any field and either way, is what goes
// back at the end; settings still the wait's own are not.
TEST_P(ChangedWhileStopped, IsWhatGoesBackAtTheEnd) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const StopChangeCase& c = GetParam();
  TerminalRun run({.prepare = c.before});
  reach_the_wait(run);
  stop(run);
  termios changed = run.settings();
  if (c.change != nullptr) {
    c.change(changed);
    run.set_settings(changed);
    changed = run.settings();
  }
  run.send(SIGCONT);
  run.read_until(wait_prompt, run.screen().find(wait_prompt) + 1);
  run.type("k");
  expect_exit_zero(run);
  EXPECT_TRUE(same_settings(run.settings(), c.change != nullptr ? changed : run.settings_before()));
}

const StopChangeCase stop_changes[] = {
    {"NothingChanged", nullptr},
    {"InputFlagCleared", [](termios& t) { t.c_iflag &= ~static_cast<tcflag_t>(ICRNL); }},
    {"InputFlagSet", [](termios& t) { t.c_iflag |= INLCR; }},
    {"ControlFlagSet", [](termios& t) { t.c_cflag |= CSTOPB; }},
    // As `stty -clocal` and `stty erase ^H` would: a flag cleared, a character lowered.
    {"ControlFlagCleared", [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL); },
     [](termios& t) { t.c_cflag |= CLOCAL; }},
    {"SpeedLowered",
     [](termios& t) {
       cfsetispeed(&t, B1200);
       cfsetospeed(&t, B1200);
     }},
    {"OutputFlagCleared", [](termios& t) { t.c_oflag &= ~static_cast<tcflag_t>(OPOST); }},
    {"LineModeBack", [](termios& t) { t.c_lflag |= ICANON | ECHO; }},
    {"ControlCharacterRaised", [](termios& t) { t.c_cc[VINTR] = 0x07; }},
    {"ControlCharacterLowered", [](termios& t) { t.c_cc[VERASE] = 0x08; }},
};
INSTANTIATE_TEST_SUITE_P(Stop, ChangedWhileStopped, testing::ValuesIn(stop_changes), NameOfCase());

struct HeldSignalCase {
  std::string name;
  bool blocked;  // by the launcher; else ignored
  bool stop_with_changed_settings;
};

class HeldSignal : public testing::TestWithParam<HeldSignalCase> {};

// A signal that the launcher blocked or ignored stays so through the wait, and through a stop
// whose changed settings the wait keeps: Ctrl-C does not end it.
TEST_P(HeldSignal, StaysHeldThroughTheWait) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const HeldSignalCase& c = GetParam();
  TerminalRun run(
      {.ignored_signal = c.blocked ? 0 : SIGINT, .blocked_signal = c.blocked ? SIGINT : 0});
  reach_the_wait(run);
  termios expected = run.settings_before();
  if (c.stop_with_changed_settings) {
    stop(run);
    expected.c_cc[VERASE] = 0x08;
    run.set_settings(expected);
    run.send(SIGCONT);
    run.read_until(wait_prompt, run.screen().find(wait_prompt) + 1);
  }
  run.type("\x03");
  EXPECT_FALSE(run.status_after(still_waiting)) << "Ctrl-C ended the wait";
  const std::size_t shown = run.screen().size();
  run.type("k");
  expect_exit_zero(run);
  EXPECT_EQ(run.screen().substr(shown), "\r\n");
  EXPECT_TRUE(same_settings(run.settings(), expected));
}

const HeldSignalCase held_signals[] = {
    {"Ignored", false, false},
    {"IgnoredThroughAStop", false, true},
    {"Blocked", true, false},
    {"BlockedThroughAStop", true, true},
};
INSTANTIATE_TEST_SUITE_P(CtrlC, HeldSignal, testing::ValuesIn(held_signals), NameOfCase());

struct UnstoppableCase {
  std::string name;
  int ctrl_z;          // typed this many times at the wait
  int ignored_signal;  // ignored from the start
};

class CtrlZThatCannotStop : public testing::TestWithParam<UnstoppableCase> {};

// The program leads its own session here, so its process group is orphaned and the system
// discards a stop; or Ctrl-Z is ignored. Either way the wait goes on as it was, silently.
TEST_P(CtrlZThatCannotStop, LeavesTheWaitAsItWas) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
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
  int blocked_signal = 0;        // blocked from the start, as some launchers leave it
};

class SigstopAtTheWait : public testing::TestWithParam<SigstopCase> {};

// SIGSTOP cannot be caught, so the terminal keeps the key settings while stopped. After the
// continue the wait sets its own again and asks again; at the end the terminal has what it had
// before the stop, never the key settings.
TEST_P(SigstopAtTheWait, ThenSigcontWaitsAgainInItsOwnSettings) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  TerminalRun run({.blocked_signal = GetParam().blocked_signal});
  reach_the_wait(run);
  stop(run);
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
    // The wait takes the continue all the same.
    {"ContinueBlockedFromTheStart", false, SIGCONT},
};
INSTANTIATE_TEST_SUITE_P(Sigstop, SigstopAtTheWait, testing::ValuesIn(sigstops), NameOfCase());

// Signals that wait while the program is stopped arrive together on the continue: the first one
// handled ends the program, and the others cannot interrupt its handler. Which comes first is the
// system's choice: Linux hands the lowest number over first (qemu-user, in its own order).
TEST(TerminalWait, SignalsArrivingTogetherEndItByTheFirstHandled) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  TerminalRun run;
  reach_the_wait(run);
  stop(run);
  run.send(SIGTERM);
  run.send(SIGINT);
  run.send(SIGCONT);
#if defined(__linux__) && !NUMBER_MENU_EMULATED
  expect_ended_by(run, SIGINT);
#else
  const std::optional<int> status = run.status_after(deadline);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status));
  EXPECT_TRUE(WTERMSIG(*status) == SIGINT || WTERMSIG(*status) == SIGTERM) << WTERMSIG(*status);
#endif
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

struct StopThenEndCase {
  std::string name;
  int signal_number;  // sent at once after the stop
};

class StopThenAnEndingSignal : public testing::TestWithParam<StopThenEndCase> {};

// A stop and an ending signal that come together: the ending one ends the program, whatever its
// number. Here the stop is discarded (the program leads its own session), so one lost would leave
// the wait going on, and a key would end the run with 0.
TEST_P(StopThenAnEndingSignal, EndsTheProgramByTheEndingOne) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  TerminalRun run;
  reach_the_wait(run);
  run.send(SIGTSTP);
  run.send(GetParam().signal_number);
  expect_ended_by(run, GetParam().signal_number);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

const StopThenEndCase stops_then_ends[] = {
    // Numbered above SIGTSTP, so handed over after it.
    {"VirtualAlarm", SIGVTALRM},
    {"ProcessorTime", SIGXCPU},
#ifdef SIGRTMIN
    {"RealTime", SIGRTMIN + 1},
#endif
    {"Term", SIGTERM},
};
INSTANTIATE_TEST_SUITE_P(Signals, StopThenAnEndingSignal, testing::ValuesIn(stops_then_ends),
                         NameOfCase());

struct DrainInterruption {
  std::string name;
  std::string keys;  // typed a few milliseconds after the key, or else
  bool stop_and_continue;
  void (*prepare)(termios&) = nullptr;  // the terminal's settings beforehand
};

class InterruptedKeyPress : public testing::TestWithParam<DrainInterruption> {};

// A stop that comes while the rest of the key press is being dropped: the key was pressed, the
// run ends, and what is typed afterwards is the shell's.
TEST_P(InterruptedKeyPress, EndsTheRunAndKeepsWhatFollows) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const DrainInterruption& c = GetParam();
  TerminalRun run({.prepare = c.prepare});
  reach_the_wait(run);
  run.type("k");
  std::this_thread::sleep_for(within_a_key_press);
  if (c.stop_and_continue) {
    stop(run);
    run.send(SIGCONT);
  } else {
    run.type(c.keys);
  }
  what_follows_is_kept(run);
}

const DrainInterruption drain_interruptions[] = {
    // The terminal keeps its input at the stop (NOFLSH), so a key not yet read when Ctrl-Z comes,
    // on a slow machine, is not dropped with it.
    {"CtrlZ", "\x1a", false, [](termios& t) { t.c_lflag |= NOFLSH; }},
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
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const Interruption& c = GetParam();
  TerminalRun run;
  reach_the_wait(run);
  if (c.signal_number != 0) {
    run.send(c.signal_number);
  } else {
    run.type(c.keys);
  }
  expect_ended_by(run, c.ends_with);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
  // The prompt's line is ended, as a key ends it, so the shell's prompt starts a line of its own
  // (after what an emulator may say of the signal).
  const std::size_t prompt_at = run.screen().rfind(wait_prompt);
  ASSERT_NE(prompt_at, std::string::npos) << run.screen();
  EXPECT_EQ(run.screen().substr(prompt_at + wait_prompt.size(), 2), "\r\n") << run.screen();
}

const Interruption interruptions[] = {
    {"CtrlC", "\x03", 0, SIGINT},
    {"CtrlBackslash", "\x1c", 0, SIGQUIT},
    {"Term", "", SIGTERM, SIGTERM},
    {"Hangup", "", SIGHUP, SIGHUP},
    {"User1", "", SIGUSR1, SIGUSR1},
    {"Alarm", "", SIGALRM, SIGALRM},
    {"Profiling", "", SIGPROF, SIGPROF},
#ifdef SIGRTMIN
    {"FirstRealTime", "", SIGRTMIN, SIGRTMIN},
#endif
};
INSTANTIATE_TEST_SUITE_P(Signals, SignalAtTheWait, testing::ValuesIn(interruptions), NameOfCase());

struct LostWaitOutputCase {
  std::string name;
  bool after_the_prompt;  // the reader goes away after the wait's prompt, and a key is pressed
};

class LostOutputAtTheWait : public testing::TestWithParam<LostWaitOutputCase> {};

// Standard output a pipe whose reader goes away, SIGPIPE ignored: the wait's own output is lost,
// and the run says so as for any lost output.
TEST_P(LostOutputAtTheWait, FailsWithOneLineAndRestoresTheTerminal) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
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
  expect_exit_status(run, 1);
  EXPECT_EQ(run.count_on_screen("number-menu:"), 1U) << run.screen();
  EXPECT_EQ(run.count_on_screen(as_on_a_terminal(failure_lines::cannot_write(EPIPE))), 1U)
      << run.screen();
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

const LostWaitOutputCase lost_wait_outputs[] = {
    {"BeforeThePrompt", false},
    {"AfterThePrompt", true},
};
INSTANTIATE_TEST_SUITE_P(ReaderGone, LostOutputAtTheWait, testing::ValuesIn(lost_wait_outputs),
                         NameOfCase());

}  // namespace
