// The end-of-run wait in this process, on a pseudo-terminal put in place of standard input: its
// flushes, and a terminal that has gone before it.
#include "key_wait.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "case_table.hpp"
#include "console.hpp"
#include "flush_recorder.hpp"
#include "in_process_terminal.hpp"
#include "terminal_steps.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;
using terminal_steps::wait_prompt;

struct WaitFlushCase {
  std::string name;
  std::size_t failing_flush;  // 0: none
  bool output_written;
  std::string written;
};

class WaitFlush : public testing::TestWithParam<WaitFlushCase> {};

TEST_P(WaitFlush, LeavesAFailedWriteToTheStream) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const WaitFlushCase& c = GetParam();
  const InProcessTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  terminal.type("k");
  FlushRecorder recorder(c.failing_flush);
  std::ostream out(&recorder);
  number_menu::FailureRecord record;
  number_menu::wait_for_key(STDIN_FILENO, -1, out, record);
  EXPECT_EQ(record.first().what, number_menu::Failed::nothing)
      << "a failed write is the stream's own failure";
  EXPECT_EQ(static_cast<bool>(out), c.output_written);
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

// A terminal that hangs up just after the last choice was read is not "no terminal": the wait
// cannot have its key, and says so, without a prompt.
TEST(KeyWait, FailsOnATerminalThatHasGoneBeforeIt) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  InProcessTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  terminal.hang_up();
  std::ostringstream out;
  number_menu::FailureRecord record;
  number_menu::wait_for_key(STDIN_FILENO, -1, out, record);
  EXPECT_EQ(record.first().what, number_menu::Failed::reading);
  EXPECT_EQ(record.first().error, EIO);
  EXPECT_EQ(out.str(), "");
}

// The console keeps it as its failure, which the entry reports as a failed read.
TEST(KeyWait, ATerminalGoneBeforeItIsTheConsolesRecordedFailure) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  InProcessTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  terminal.hang_up();
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  {
    number_menu::Console console(STDIN_FILENO, output[1]);
    console.wait_for_key();
    EXPECT_EQ(console.failure().what, number_menu::Failed::reading);
    EXPECT_EQ(console.failure().error, EIO);
  }
  close(output[0]);
  close(output[1]);
}

// Whatever is not a terminal is no failure: a script's run ends without waiting.
TEST(KeyWait, DoesNotWaitWhenTheInputIsNoTerminal) {
  const PipeAsInput pipe_input;
  ASSERT_TRUE(pipe_input.ready());
  std::ostringstream out;
  number_menu::FailureRecord record;
  number_menu::wait_for_key(STDIN_FILENO, -1, out, record);
  EXPECT_EQ(record.first().what, number_menu::Failed::nothing);
  EXPECT_EQ(out.str(), "");
}

extern "C" void own_handler(int /*signal_number*/) {}

// Above every system's highest signal number, as the wait's own.
constexpr std::size_t signal_numbers = 129;
using Actions = std::array<struct sigaction, signal_numbers>;

// Every signal's action, by number; the numbers the system refuses stay zero.
Actions actions_now() {
  Actions actions{};
  for (int signal_number = 1; static_cast<std::size_t>(signal_number) < signal_numbers;
       ++signal_number) {
    sigaction(signal_number, nullptr, &actions.at(static_cast<std::size_t>(signal_number)));
  }
  return actions;
}

// The flags POSIX gives: a C library may add its own when it installs an action (glibc's
// SA_RESTORER).
unsigned int posix_flags(const struct sigaction& action) {
  constexpr auto flags =
      static_cast<unsigned int>(SA_RESTART | SA_SIGINFO | SA_NODEFER | SA_RESETHAND | SA_ONSTACK |
                                SA_NOCLDSTOP | SA_NOCLDWAIT);
  return static_cast<unsigned int>(action.sa_flags) & flags;
}

// Every action and the mask come back as the wait found them, whoever set them: a handler of this
// test's own, ignored signals (one the wait would catch, one it never touches, SIGURG), a handler
// on one it never touches (SIGWINCH), the defaults; SIGCONT blocked beforehand or not.
TEST(KeyWaitSignals, PutsBackEveryActionAndTheMaskItFound) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const Actions found = actions_now();
  struct sigaction own {};
  own.sa_handler = own_handler;
  sigemptyset(&own.sa_mask);
  own.sa_flags = SA_RESTART;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &own, nullptr), 0);
  ASSERT_EQ(sigaction(SIGWINCH, &own, nullptr), 0);
  ASSERT_EQ(sigaction(SIGUSR2, &ignore, nullptr), 0);
  ASSERT_EQ(sigaction(SIGURG, &ignore, nullptr), 0);
  for (const int signal_number : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) {
    ASSERT_EQ(sigaction(signal_number, &by_default, nullptr), 0);
  }
  for (const bool continue_blocked : {false, true}) {
    sigset_t mask_before{};
    sigprocmask(SIG_SETMASK, nullptr, &mask_before);
    sigset_t changed = mask_before;
    if (continue_blocked) {
      sigaddset(&changed, SIGCONT);
    }
    sigprocmask(SIG_SETMASK, &changed, nullptr);
    const Actions before = actions_now();
    {
      const InProcessTerminal terminal;
      ASSERT_TRUE(terminal.ready());
      terminal.type("k");
      std::ostringstream out;
      number_menu::FailureRecord record;
      number_menu::wait_for_key(STDIN_FILENO, -1, out, record);
      EXPECT_EQ(out.str(), std::string(wait_prompt) + "\n");
    }
    const Actions after = actions_now();
    for (int signal_number = 1; static_cast<std::size_t>(signal_number) < signal_numbers;
         ++signal_number) {
      const auto at = static_cast<std::size_t>(signal_number);
      EXPECT_EQ(after.at(at).sa_handler, before.at(at).sa_handler) << "signal " << signal_number;
      EXPECT_EQ(posix_flags(after.at(at)), posix_flags(before.at(at)))
          << "signal " << signal_number;
    }
    sigset_t mask_after{};
    sigprocmask(SIG_SETMASK, nullptr, &mask_after);
    EXPECT_EQ(sigismember(&mask_after, SIGCONT), continue_blocked ? 1 : 0);
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  }
  for (int signal_number = 1; static_cast<std::size_t>(signal_number) < signal_numbers;
       ++signal_number) {
    sigaction(signal_number, &found.at(static_cast<std::size_t>(signal_number)), nullptr);
  }
}

}  // namespace
