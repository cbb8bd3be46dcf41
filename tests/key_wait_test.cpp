// The end-of-run wait in this process, on a pseudo-terminal put in place of standard input: its
// flushes, and what it leaves behind.
#include "key_wait.hpp"

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "case_table.hpp"
#include "flush_recorder.hpp"
#include "terminal_run.hpp"
#include "terminal_steps.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;
using terminal_run::same_settings;
using terminal_steps::wait_prompt;

// A pseudo-terminal in place of standard input, with keys typed on it before the wait.
class InProcessTerminal {
 public:
  InProcessTerminal() {
    if (terminal_run::open_pseudo_terminal(master_, slave_)) {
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

extern "C" void count_signal(int /*signal_number*/) {}

// The wait catches signals only while it waits: the actions and the signal mask it found are
// there again afterwards, and an ignored signal was never touched.
TEST(KeyWait, PutsBackTheSignalActionsAndMaskItFound) {
  const InProcessTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  terminal.type("k");
  struct sigaction own {};
  own.sa_handler = count_signal;
  sigemptyset(&own.sa_mask);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction usr1_before {};
  struct sigaction usr2_before {};
  ASSERT_EQ(sigaction(SIGUSR1, &own, &usr1_before), 0);
  ASSERT_EQ(sigaction(SIGUSR2, &ignore, &usr2_before), 0);
  sigset_t mask_before{};
  sigprocmask(SIG_SETMASK, nullptr, &mask_before);

  std::ostringstream out;
  EXPECT_TRUE(number_menu::wait_for_key(out).output_written);

  struct sigaction usr1_after {};
  struct sigaction usr2_after {};
  struct sigaction term_after {};
  sigaction(SIGUSR1, &usr1_before, &usr1_after);
  sigaction(SIGUSR2, &usr2_before, &usr2_after);
  sigaction(SIGTERM, nullptr, &term_after);
  EXPECT_EQ(usr1_after.sa_handler, &count_signal);
  EXPECT_EQ(usr2_after.sa_handler, SIG_IGN);
  EXPECT_EQ(term_after.sa_handler, SIG_DFL);
  sigset_t mask_after{};
  sigprocmask(SIG_SETMASK, nullptr, &mask_after);
  EXPECT_EQ(sigismember(&mask_after, SIGCONT), sigismember(&mask_before, SIGCONT));
  EXPECT_TRUE(terminal.settings_as_before());
}

}  // namespace
