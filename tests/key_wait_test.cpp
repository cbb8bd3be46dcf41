// The end-of-run wait in this process, on a pseudo-terminal put in place of standard input: its
// flushes, and a terminal that has gone before it.
#include "key_wait.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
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
  const WaitFlushCase& c = GetParam();
  const InProcessTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  terminal.type("k");
  FlushRecorder recorder(c.failing_flush);
  std::ostream out(&recorder);
  number_menu::FailureRecord record;
  number_menu::wait_for_key(STDIN_FILENO, out, record);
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
  InProcessTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  terminal.hang_up();
  std::ostringstream out;
  number_menu::FailureRecord record;
  number_menu::wait_for_key(STDIN_FILENO, out, record);
  EXPECT_EQ(record.first().what, number_menu::Failed::reading);
  EXPECT_EQ(record.first().error, EIO);
  EXPECT_EQ(out.str(), "");
}

// The console keeps it as its failure, which the entry reports as a failed read.
TEST(KeyWait, ATerminalGoneBeforeItIsTheConsolesRecordedFailure) {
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
  number_menu::wait_for_key(STDIN_FILENO, out, record);
  EXPECT_EQ(record.first().what, number_menu::Failed::nothing);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
