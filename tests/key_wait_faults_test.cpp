// The end-of-run wait's system calls, as the user of the program meets them: each failure that the
// wait handles, made to happen by the faulty twin of the program (faulty_calls.cpp) on a real
// pseudo-terminal; and the wait's own use of the processor while nobody types.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "case_table.hpp"
#include "failure_lines.hpp"
#include "faulty_plan.hpp"
#include "terminal_run.hpp"
#include "terminal_steps.hpp"

namespace {

using case_table::NameOfCase;
using namespace faulty_plan;
using namespace failure_lines;
using case_table::operator<<;
using namespace terminal_run;
using namespace terminal_steps;

struct WaitFaultCase {
  std::string name;
  std::string faults;  // the plan, for standard input's calls: see faulty_calls.cpp
  std::string keys;    // typed at the wait, once its prompt shows
  bool prompted;       // the wait's prompt shows
  int status;
  std::string err;                 // the line on standard error
  std::string left_for_next = {};  // what the next reader of the terminal gets
};

class FaultAtTheWait : public testing::TestWithParam<WaitFaultCase> {};

// Whatever fails, the terminal has its settings from before the run at the end.
TEST_P(FaultAtTheWait, EndsAsTheUserShouldSee) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
#ifndef NUMBER_MENU_FAULTY_COMMAND
  GTEST_SKIP() << "no linker here that builds the faulty program";
#else
  const WaitFaultCase& c = GetParam();
  TerminalRun run({.argv = faulty_program_command,
                   .environment = {"NUMBER_MENU_FAULTS=" + c.faults},
                   .errors_to_pipe = true});
  ASSERT_TRUE(run.started());
  run.read_until("Enter number: ");
  run.type("5 8\n");
  if (c.prompted) {
    run.read_until(wait_prompt);
    run.type(c.keys);
  }
  expect_exit_status(run, c.status);
  EXPECT_EQ(run.count_on_screen(wait_prompt), c.prompted ? 1U : 0U) << run.screen();
  if (!c.prompted) {
    // No prompt, so no line end to end its line.
    EXPECT_TRUE(run.screen().ends_with("Enter a menu choice: ")) << run.screen();
  }
  EXPECT_EQ(run.errors(), c.err);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
  EXPECT_EQ(run.left_for_next_reader(), c.left_for_next);
#endif
}

// The dialogue's one read takes "5 8"; the calls after it are the wait's.
const std::string dialogue_read = as_asked("read", 0);

const WaitFaultCase wait_faults[] = {
    {"WaitForTheKeyFails", fail("pselect", 0, ENOMEM), "", true, 1, cannot_read(ENOMEM)},
    {"ReadFailsAfterReadiness", plan({dialogue_read, fail("read", 0, EIO)}), "k", true, 1,
     cannot_read(EIO), "k"},
    // A signal between the two: the wait goes on, and the key is still there.
    {"ReadInterruptedAfterReadiness", plan({dialogue_read, fail("read", 0, EINTR)}), "k", true, 0,
     ""},
    // Another reader took the byte first: the wait goes on.
    {"ReadWouldBlockAfterReadiness", plan({dialogue_read, fail("read", 0, EAGAIN)}), "k", true, 0,
     ""},
    // The key was pressed: a failure while its rest is dropped leaves that rest for the next.
    {"DropFails", plan({dialogue_read, as_asked("read", 0), fail("read", 0, EIO)}), "\x1b[A", true,
     0, "", "[A"},
    // A signal while the terminal was set, the stop for setting it from the background, say:
    // set again.
    {"SettingInterrupted", fail("tcsetattr", 0, EINTR), "k", true, 0, ""},
    {"SettingRefused", fail("tcsetattr", 0, EINVAL), "", false, 1, cannot_set_the_terminal(EINVAL)},
    // Refused because the terminal has gone, as the look after the refusal tells: the input's.
    {"SettingRefusedByATerminalGone",
     plan({as_asked("tcgetattr", 0), fail("tcsetattr", 0, EIO), fail("tcgetattr", 0, EIO)}), "",
     false, 1, cannot_read(EIO)},
    // Only a terminal that has gone refuses its settings with EIO; any other refusal (a block
    // device's, /dev/random's) means there is no terminal to wait on, and the run ends at once.
    {"NoTerminalOfAnotherKind", fail("tcgetattr", 0, EINVAL), "", false, 0, ""},
    {"TerminalGoneAtTheFirstLook", fail("tcgetattr", 0, EIO), "", false, 1, cannot_read(EIO)},
    // As FreeBSD's terminals refuse once they have gone.
    {"TerminalGoneAtTheFirstLookWithEnxio", fail("tcgetattr", 0, ENXIO), "", false, 1,
     cannot_read(ENXIO)},
    // The prompt waits for room on the output, the terminal here.
    {"WaitForRoomFails", fail("pselect", 1, ENOMEM), "", false, 1, cannot_write(ENOMEM)},
};
INSTANTIATE_TEST_SUITE_P(Faults, FaultAtTheWait, testing::ValuesIn(wait_faults), NameOfCase());

struct BlockedCallCase {
  std::string name;
  std::string faults;  // a pselect that says ready when the call after it must block
  bool output_full;    // the output a pipe, filled while the program is stopped; else a key typed
};

class SignalInABlockedCall : public testing::TestWithParam<BlockedCallCase> {};

// A call that blocks although its wait said ready (another reader took the rest of the key press,
// another writer filled the pipe meanwhile: the twin's pselect says so here) runs with the signals
// let through, so SIGTERM still ends the run by SIGTERM, the terminal put back.
TEST_P(SignalInABlockedCall, EndsTheRunByTheSignal) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
#ifndef NUMBER_MENU_FAULTY_COMMAND
  GTEST_SKIP() << "no linker here that builds the faulty program";
#else
  const BlockedCallCase& c = GetParam();
  TerminalRun run({.argv = faulty_program_command,
                   .environment = {"NUMBER_MENU_FAULTS=" + c.faults},
                   .output_to_pipe = c.output_full,
                   .output_fillable = c.output_full});
  reach_the_wait(run);
  if (c.output_full) {
    stop(run);
    run.fill_output();
    run.send(SIGCONT);
  } else {
    run.type("k");
  }
  EXPECT_FALSE(run.status_after(still_waiting)) << "the call did not block";
  run.send(SIGTERM);
  expect_ended_by(run, SIGTERM);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
#endif
}

const BlockedCallCase blocked_calls[] = {
    // The first wait is for the key; the second, for the rest of its press.
    {"DropOfTheKeyPress", plan({as_asked("pselect", 0), returns("pselect", 0, 1)}), false},
    // The first wait is for room for the first prompt; the second, for the prompt after the stop.
    {"PromptAfterAStop", plan({as_asked("pselect", 1), returns("pselect", 1, 1)}), true},
};
INSTANTIATE_TEST_SUITE_P(Wait, SignalInABlockedCall, testing::ValuesIn(blocked_calls),
                         NameOfCase());

// A fault in the wait's own code (here sent from outside, to the twin, whose counters a coverage
// build then keeps) puts the terminal back before it ends the program.
TEST(FaultSignal, PutsTheTerminalBackBeforeItEndsTheProgram) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
#ifndef NUMBER_MENU_FAULTY_COMMAND
  GTEST_SKIP() << "no linker here that builds the faulty program";
#else
  TerminalRun run({.argv = faulty_program_command});
  reach_the_wait(run);
  run.send(SIGSEGV);
  expect_ended_by(run, SIGSEGV);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
#endif
}

// The wait looks at the foreground now and then, and otherwise sleeps: over seconds of waiting it
// uses a small part of one second of the processor. A busy machine only lowers the figure.
TEST(TimedKeyWait, IsAlmostIdleWhileNobodyTypes) {
  SKIP_WITHOUT_A_PSEUDO_TERMINAL();
  constexpr auto waited = std::chrono::milliseconds(2500);
  TerminalRun run;
  reach_the_wait(run);
  std::this_thread::sleep_for(waited);
  one_key_ends_the_wait(run);
  EXPECT_LT(run.processor_seconds(), 0.5) << "the wait spun";
}

}  // namespace
