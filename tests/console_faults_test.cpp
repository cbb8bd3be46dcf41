// The console's system calls on POSIX, as the user of the program meets them: each failure that
// the reads and writes handle, made to happen by the faulty twin of the program
// (faulty_calls.cpp), and a full non-blocking output that a slow reader empties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "case_table.hpp"
#include "cut_reads.hpp"
#include "expected_tables.hpp"
#include "failing_run.hpp"
#include "failure_lines.hpp"
#include "faulty_plan.hpp"
#include "menu_texts.hpp"
#include "run_program.hpp"

namespace {

using namespace menu_texts;
using case_table::NameOfCase;
using namespace faulty_plan;
using failure_lines::cannot_read;
using failure_lines::cannot_write;
using case_table::operator<<;
using failing_run::FailingRun;
using failing_run::FailingRunCase;

// Odd, then Exit: four writes, one at each flush, and reads that see the end of a file.
const std::string session = "5 1 0 8";
const std::string answered = pass + "The number is odd.\n" + pass;

const FailingRunCase writes[] = {
    {"Interrupted", session, {.faults = fail("write", 1, EINTR)}, answered, 0, ""},
    {"OneByteAtATime",
     session,
     {.faults = plan({at_most("write", 1, 1), at_most("write", 1, 1), as_asked("write", 1),
                      at_most("write", 1, 1)})},
     answered,
     0,
     ""},
    // Tried again, a write that moves nothing and says nothing would spin.
    {"MovesNothing", session, {.faults = at_most("write", 1, 0)}, "", 1, cannot_write(EIO)},
    {"PartThenAFailure",
     session,
     {.faults = plan({as_asked("write", 1), at_most("write", 1, 3), fail("write", 1, ENOSPC)})},
     number_prompt + menu.substr(0, 3),
     1,
     cannot_write(ENOSPC)},
    {"WouldBlockThenAFailure",
     session,
     {.faults = plan({fail("write", 1, EAGAIN), fail("write", 1, EIO)})},
     "",
     1,
     cannot_write(EIO)},
    {"WaitForRoomFails",
     session,
     {.faults = plan({fail("write", 1, EAGAIN), fail("pselect", 1, ENOMEM)})},
     "",
     1,
     cannot_write(ENOMEM)},
    {"WaitForRoomInterrupted",
     session,
     {.faults = plan({fail("write", 1, EAGAIN), fail("pselect", 1, EINTR)})},
     answered,
     0,
     ""},
};
INSTANTIATE_TEST_SUITE_P(Write, FailingRun, testing::ValuesIn(writes), NameOfCase());

// The file's whole text is read at once; the read after it fails.
const std::string then_fails = plan({as_asked("read", 0), fail("read", 0, EIO)});

const FailingRunCase reads[] = {
    {"Interrupted", session, {.faults = fail("read", 0, EINTR)}, answered, 0, ""},
    {"WouldBlockThenReady", session, {.faults = fail("read", 0, EAGAIN)}, answered, 0, ""},
    {"WaitForInputFails",
     session,
     {.faults = plan({fail("read", 0, EAGAIN), fail("pselect", 0, ENOMEM)})},
     number_prompt + "\n",
     1,
     cannot_read(ENOMEM)},
    {"Fails",
     "5 1\n",
     {.faults = then_fails},
     pass + "The number is odd.\n" + number_prompt + "\n",
     1,
     cannot_read(EIO)},
    // The first byte could begin a byte-order mark, so the next is read at once, and fails: the
    // byte is the dialogue's, and nothing after the failure is.
    {"FailsAfterAFirstByteOfAMark",
     "\xEF\n5 1 0 8\n",
     {.faults = plan({at_most("read", 0, 1), fail("read", 0, EIO)})},
     number_prompt + "\n",
     1,
     cannot_read(EIO)},
    // Two bytes that could begin a mark come alone; the read after them fills the rest of the
    // buffer, and no more.
    {"TwoBytesOfAMarkThenALongLine",
     "\xEF\xBB" + std::string(9000, 'x') + "\n" + session,
     {.faults = at_most("read", 0, 2)},
     number_prompt + number_error + answered,
     0,
     ""},
    // A block device or /dev/random, asked for its terminal at the end, refuses with EINVAL: no
    // terminal, so the input just ended. Only a terminal that has gone refuses with EIO.
    {"EndWhereTheInputIsNoTerminalOfAnotherKind",
     "5 1",
     {.faults = fail("tcgetattr", 0, EINVAL)},
     pass + "The number is odd.\n" + number_prompt + "\n",
     0,
     ""},
    {"EndOfATerminalThatHasGone",
     "5 1\n",
     {.faults = fail("tcgetattr", 0, EIO)},
     pass + "The number is odd.\n" + number_prompt + "\n",
     1,
     cannot_read(EIO)},
    // As FreeBSD's terminals refuse once they have gone.
    {"EndOfATerminalThatHasGoneWithEnxio",
     "5 1\n",
     {.faults = fail("tcgetattr", 0, ENXIO)},
     pass + "The number is odd.\n" + number_prompt + "\n",
     1,
     cannot_read(ENXIO)},
};
INSTANTIATE_TEST_SUITE_P(Read, FailingRun, testing::ValuesIn(reads), NameOfCase());

// The read after the text fails.
std::vector<FailingRunCase> cut_by_a_failure() {
  std::vector<FailingRunCase> cases;
  std::transform(std::begin(cut_reads::rows), std::end(cut_reads::rows), std::back_inserter(cases),
                 [](const cut_reads::CutRead& row) {
                   return FailingRunCase{"Fails" + row.name, row.sent, {.faults = then_fails},
                                         row.written,        1,        cannot_read(EIO)};
                 });
  return cases;
}
INSTANTIATE_TEST_SUITE_P(CutRead, FailingRun, testing::ValuesIn(cut_by_a_failure()), NameOfCase());

// The first failure is the one reported: the read failed, and the line end written after it
// failed too, for the same reason or another.
const FailingRunCase first_failures[] = {
    {"ReadThenWrite",
     session,
     {.faults = plan({fail("read", 0, EIO), as_asked("write", 1), fail("write", 1, ENOSPC)})},
     number_prompt,
     1,
     cannot_read(EIO)},
    {"WriteThenNothingRead",
     session,
     {.faults = plan({fail("write", 1, ENOSPC), fail("read", 0, EIO)})},
     "",
     1,
     cannot_write(ENOSPC)},
};
INSTANTIATE_TEST_SUITE_P(First, FailingRun, testing::ValuesIn(first_failures), NameOfCase());

// A full non-blocking output is waited on, not retried in a loop: the program uses little of the
// processor while the reader pauses, and the reader gets every byte. The bound holds however busy
// the machine is, as a program that spins only gets less of it there.
TEST(TimedSlowReader, IsWaitedOnAndGetsEverything) {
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
