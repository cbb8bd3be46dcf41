// The dialogue's reads on a real pseudo-terminal: the end of the input, a terminal left
// non-blocking, and a terminal that goes away, at a prompt or at the wait after choice 8.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <thread>

#include "case_table.hpp"
#include "terminal_run.hpp"
#include "terminal_steps.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;
using namespace terminal_run;
using namespace terminal_steps;

struct EndOfInputCase {
  std::string name;
  std::string typed;          // before Ctrl-D
  std::string prompt;         // at which Ctrl-D is typed
  bool non_blocking = false;  // the terminal left non-blocking, so the read waits in select
};

class EndOfInputAtATerminal : public testing::TestWithParam<EndOfInputCase> {};

// Only choice 8 leads to the wait: when the input ends, the run ends at once.
TEST_P(EndOfInputAtATerminal, EndsTheRunAtOnceWithoutTheWait) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const EndOfInputCase& c = GetParam();
  TerminalRun run({.non_blocking = c.non_blocking});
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
    {"AtThePositionPrompt", "105 5\n", "Enter position from (1 to 3): "},
    {"AtTheNumberPromptNonBlocking", "", "Enter number: ", true},
    {"AtTheChoicePromptNonBlocking", "5\n", "Enter a menu choice: ", true},
};
INSTANTIATE_TEST_SUITE_P(CtrlD, EndOfInputAtATerminal, testing::ValuesIn(ends_of_input),
                         NameOfCase());

// A number ended by Ctrl-D is handed over by it; the next Ctrl-D ends the input for good, and the
// choice prompt after it must not wait for a third.
TEST(TerminalEndOfInput, CtrlDAfterANumberAndAgainEndsTheRun) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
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
TEST(TerminalInput, WaitsAlsoOnANonBlockingTerminal) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  TerminalRun run({.non_blocking = true});
  ASSERT_TRUE(run.started());
  run.read_until("Enter number: ");
  EXPECT_FALSE(run.status_after(still_waiting)) << "the dialogue did not wait: " << run.screen();
  reach_the_wait(run);
  one_key_ends_the_wait(run);
}

enum class Where { number_prompt, position_prompt, wait, wait_while_stopped };

struct HangUpCase {
  std::string name;
  Where where;
  bool non_blocking = false;   // the terminal left non-blocking, so the read waits in select
  bool output_to_pipe = true;  // else on the terminal, where the line end after the read fails too
};

class HangUp : public testing::TestWithParam<HangUpCase> {};

// The terminal goes while the program waits for input, at a prompt or at the wait after choice 8,
// its hang-up ignored and standard error elsewhere (as under nohup): that is no end of the input,
// and the run fails, however it waited, with one line. The read failed first, whatever else
// failed after it, and the prompt's line is ended.
TEST_P(HangUp, FailsTheRunWithOneLine) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  const HangUpCase& c = GetParam();
  TerminalRun run({.ignored_signal = SIGHUP,
                   .non_blocking = c.non_blocking,
                   .output_to_pipe = c.output_to_pipe,
                   .errors_to_pipe = true});
  ASSERT_TRUE(run.started());
  std::string prompt = "Enter number: ";
  switch (c.where) {
    case Where::number_prompt:
      run.read_dialogue_until(prompt);
      break;
    case Where::position_prompt:
      run.read_dialogue_until(prompt);
      run.type("105 5\n");
      prompt = "Enter position from (1 to 3): ";
      run.read_dialogue_until(prompt);
      break;
    case Where::wait:
    case Where::wait_while_stopped:
      reach_the_wait(run);
      prompt = wait_prompt;
      break;
  }
  std::this_thread::sleep_for(still_waiting);
  if (c.where == Where::wait_while_stopped) {
    stop(run);
    run.hang_up();
    run.send(SIGCONT);
  } else {
    run.hang_up();
  }
  fails_for_the_hang_up(run);
  if (c.output_to_pipe) {
    const std::string& out = run.read_output_until(prompt + "\n");
    EXPECT_TRUE(out.ends_with(prompt + "\n")) << out;
  }
}

const HangUpCase hang_ups[] = {
    {"NumberPrompt", Where::number_prompt},
    {"NumberPromptNonBlocking", Where::number_prompt, true},
    {"NumberPromptOutputOnTheTerminal", Where::number_prompt, false, false},
    {"PositionPrompt", Where::position_prompt},
    {"PositionPromptOutputOnTheTerminal", Where::position_prompt, false, false},
    {"Wait", Where::wait},
    {"WaitWhileStopped", Where::wait_while_stopped},
    {"WaitOutputOnTheTerminal", Where::wait, false, false},
    {"WaitWhileStoppedOutputOnTheTerminal", Where::wait_while_stopped, false, false},
};
INSTANTIATE_TEST_SUITE_P(Terminal, HangUp, testing::ValuesIn(hang_ups), NameOfCase());

}  // namespace
