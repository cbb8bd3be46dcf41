// The console's system calls on POSIX, as the user of the program meets them: each failure that
// the reads and writes handle, made to happen by the faulty twin of the program
// (faulty_calls.cpp), and a full non-blocking output that a slow reader empties.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "case_table.hpp"
#include "expected_tables.hpp"
#include "faulty_plan.hpp"
#include "menu_texts.hpp"
#include "run_program.hpp"

namespace {

using namespace menu_texts;
using case_table::NameOfCase;
using namespace faulty_plan;
using case_table::operator<<;

const std::string cannot_read = "cannot read standard input";
const std::string cannot_write = "cannot write to standard output";

// Odd, then Exit: four writes, one at each flush, and reads that see the end of a file.
const std::string session = "5 1 0 8";
const std::string answered = pass + "The number is odd.\n" + pass;

struct FaultCase {
  std::string name;
  std::string faults;
  std::string input;
  std::string out;  // what reached standard output
  int status;
  std::string err;  // the line on standard error
};

class FaultyCall : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultyCall, GivesTheUserTheBytesTheStatusAndTheLine) {
#ifndef NUMBER_MENU_FAULTY_COMMAND
  GTEST_SKIP() << "no linker here that builds the faulty program";
#endif
  const FaultCase& c = GetParam();
  const ProgramRun run = run_number_menu(c.input, {.faults = c.faults});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.exit_code, c.status);
  EXPECT_EQ(run.err, c.err);
}

const FaultCase writes[] = {
    {"Interrupted", fail("write", 1, EINTR), session, answered, 0, ""},
    {"OneByteAtATime",
     plan({at_most("write", 1, 1), at_most("write", 1, 1), as_asked("write", 1),
           at_most("write", 1, 1)}),
     session, answered, 0, ""},
    // Tried again, a write that moves nothing and says nothing would spin.
    {"MovesNothing", at_most("write", 1, 0), session, "", 1, line(cannot_write, EIO)},
    {"PartThenAFailure",
     plan({as_asked("write", 1), at_most("write", 1, 3), fail("write", 1, ENOSPC)}), session,
     number_prompt + menu.substr(0, 3), 1, line(cannot_write, ENOSPC)},
    {"WouldBlockThenAFailure", plan({fail("write", 1, EAGAIN), fail("write", 1, EIO)}), session, "",
     1, line(cannot_write, EIO)},
    {"WaitForRoomFails", plan({fail("write", 1, EAGAIN), fail("pselect", 1, ENOMEM)}), session, "",
     1, line(cannot_write, ENOMEM)},
    {"WaitForRoomInterrupted", plan({fail("write", 1, EAGAIN), fail("pselect", 1, EINTR)}), session,
     answered, 0, ""},
};
INSTANTIATE_TEST_SUITE_P(Write, FaultyCall, testing::ValuesIn(writes), NameOfCase());

const FaultCase reads[] = {
    {"Interrupted", fail("read", 0, EINTR), session, answered, 0, ""},
    {"WouldBlockThenReady", fail("read", 0, EAGAIN), session, answered, 0, ""},
    {"WaitForInputFails", plan({fail("read", 0, EAGAIN), fail("pselect", 0, ENOMEM)}), session,
     number_prompt + "\n", 1, line(cannot_read, ENOMEM)},
    {"Fails", plan({as_asked("read", 0), fail("read", 0, EIO)}), "5 1",
     pass + "The number is odd.\n" + number_prompt + "\n", 1, line(cannot_read, EIO)},
    // A block device or /dev/random, asked for its terminal at the end, refuses with EINVAL: no
    // terminal, so the input just ended. Only a terminal that has gone refuses with EIO.
    {"EndWhereTheInputIsNoTerminalOfAnotherKind", fail("tcgetattr", 0, EINVAL), "5 1",
     pass + "The number is odd.\n" + number_prompt + "\n", 0, ""},
    {"EndOfATerminalThatHasGone", fail("tcgetattr", 0, EIO), "5 1",
     pass + "The number is odd.\n" + number_prompt + "\n", 1, line(cannot_read, EIO)},
};
INSTANTIATE_TEST_SUITE_P(Read, FaultyCall, testing::ValuesIn(reads), NameOfCase());

// The first failure is the one reported: the read failed, and the line end written after it
// failed too, for the same reason or another.
const FaultCase first_failures[] = {
    {"ReadThenWrite", plan({fail("read", 0, EIO), as_asked("write", 1), fail("write", 1, ENOSPC)}),
     session, number_prompt, 1, line(cannot_read, EIO)},
    {"WriteThenNothingRead", plan({fail("write", 1, ENOSPC), fail("read", 0, EIO)}), session, "", 1,
     line(cannot_write, ENOSPC)},
};
INSTANTIATE_TEST_SUITE_P(First, FaultyCall, testing::ValuesIn(first_failures), NameOfCase());

// A full non-blocking output is waited on, not retried in a loop: the program uses little of the
// processor while the reader pauses, and the reader gets every byte. The bound holds however busy
// the machine is, as a program that spins only gets less of it there.
TEST(SlowReader, IsWaitedOnAndGetsEverything) {
  std::string input;
  std::string expected;
  for (int pass_number = 0; pass_number < 200; ++pass_number) {
    input += "1 7\n";
    expected += pass + expected_tables::multiplication_table;
  }
  input += "0 8\n";
  expected += pass;
  const ProgramRun run = run_number_menu(input, {.out = StandardOutput::slow_reader});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.size(), expected.size());
  EXPECT_TRUE(run.out == expected);
  const double pause = std::chrono::duration<double>(slow_reader_pause).count();
  EXPECT_LT(run.processor_seconds, pause / 2) << "the program spun while its output was full";
}

}  // namespace
