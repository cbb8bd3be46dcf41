// The end-of-run wait in this process, on a pseudo-terminal of the test's own: what it writes, and
// a terminal that has gone before it.
#include "key_wait.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string>

#include "console.hpp"
#include "in_process_terminal.hpp"
#include "read_all.hpp"
#include "terminal_steps.hpp"
#include "text_output.hpp"

namespace {

using terminal_steps::wait_prompt;

// A pipe of the test's own: what was written to it, once its writing end is closed.
class Pipe {
 public:
  Pipe() {
    static_cast<void>(pipe(ends_.data()));
  }
  ~Pipe() {
    for (const int end : ends_) {
      if (end >= 0) {
        close(end);
      }
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int reader() const {
    return ends_[0];
  }
  int writer() const {
    return ends_[1];
  }
  std::string written() {
    close(ends_[1]);
    ends_[1] = -1;
    return read_all(ends_[0]);
  }

 private:
  std::array<int, 2> ends_{-1, -1};
};

// What the dialogue wrote goes out first; then the prompt, and after the key its line end.
TEST(KeyWait, WritesItsPromptAfterWhatTheDialogueWrote) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const InProcessTerminal terminal;
  ASSERT_GE(terminal.fd(), 0);
  terminal.type("k");
  Pipe output;
  {
    number_menu::Console console(terminal.fd(), output.writer());
    number_menu::put_text(console.out(), "Enter a menu choice: ");
    console.wait_for_key();
    EXPECT_EQ(console.failure().what, number_menu::Failed::nothing);
  }
  EXPECT_EQ(output.written(), "Enter a menu choice: " + std::string(wait_prompt) + "\n");
  EXPECT_TRUE(terminal.settings_as_before());
}

// An output that refuses the prompt is the run's failure, and the terminal is as before.
TEST(KeyWait, AnOutputThatRefusesThePromptIsTheFailure) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const InProcessTerminal terminal;
  ASSERT_GE(terminal.fd(), 0);
  terminal.type("k");
  const int read_only = open("/dev/null", O_RDONLY);
  number_menu::FailureRecord record;
  number_menu::wait_for_key(terminal.fd(), read_only, record);
  close(read_only);
  EXPECT_EQ(record.first().what, number_menu::Failed::writing);
  EXPECT_EQ(record.first().error, EBADF);
  EXPECT_TRUE(terminal.settings_as_before());
}

// A terminal that hangs up just after the last choice was read is not "no terminal": the wait
// cannot have its key, and says so, without a prompt.
TEST(KeyWait, FailsOnATerminalThatHasGoneBeforeIt) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  InProcessTerminal terminal;
  ASSERT_GE(terminal.fd(), 0);
  terminal.hang_up();
  Pipe output;
  number_menu::FailureRecord record;
  number_menu::wait_for_key(terminal.fd(), output.writer(), record);
  EXPECT_EQ(record.first().what, number_menu::Failed::reading);
  EXPECT_EQ(record.first().error, EIO);
  EXPECT_EQ(output.written(), "");
}

// The console keeps it as its failure, which the entry reports as a failed read.
TEST(KeyWait, ATerminalGoneBeforeItIsTheConsolesRecordedFailure) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  InProcessTerminal terminal;
  ASSERT_GE(terminal.fd(), 0);
  terminal.hang_up();
  const Pipe output;
  number_menu::Console console(terminal.fd(), output.writer());
  console.wait_for_key();
  EXPECT_EQ(console.failure().what, number_menu::Failed::reading);
  EXPECT_EQ(console.failure().error, EIO);
}

// Whatever is not a terminal is no failure: a script's run ends without waiting.
TEST(KeyWait, DoesNotWaitWhenTheInputIsNoTerminal) {
  const Pipe input;
  Pipe output;
  number_menu::FailureRecord record;
  number_menu::wait_for_key(input.reader(), output.writer(), record);
  EXPECT_EQ(record.first().what, number_menu::Failed::nothing);
  EXPECT_EQ(output.written(), "");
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
// test's own, ignored signals (one the wait would catch, one it never touches, SIGURG, and SIGCONT,
// which it catches all the same), a handler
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
  // The continue is caught for the wait even where it was ignored.
  ASSERT_EQ(sigaction(SIGCONT, &ignore, nullptr), 0);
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
      ASSERT_GE(terminal.fd(), 0);
      terminal.type("k");
      Pipe output;
      number_menu::FailureRecord record;
      number_menu::wait_for_key(terminal.fd(), output.writer(), record);
      EXPECT_EQ(output.written(), std::string(wait_prompt) + "\n");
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
