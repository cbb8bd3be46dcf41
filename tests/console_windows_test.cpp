// The Windows console's decisions, driven without a console: which read of 0 bytes was Ctrl+C, and
// when the program keeps its window open before it ends.
#include "console_windows.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "case_table.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;

int asked = 0;
bool event_came(std::chrono::milliseconds /*moment*/) {
  ++asked;
  return true;
}
bool no_event(std::chrono::milliseconds /*moment*/) {
  ++asked;
  return false;
}

struct ZeroReadCase {
  std::string name;
  bool from_console;
  bool (*event_within)(std::chrono::milliseconds);
  bool interrupted;
};

class ZeroByteRead : public testing::TestWithParam<ZeroReadCase> {};

// Ctrl+C's cancelled read ends the run as an interruption; Ctrl+Z then Enter, or the end of a file,
// stays the end of the input.
TEST_P(ZeroByteRead, IsAnInterruptionOnlyFromAConsoleWithAnEvent) {
  const ZeroReadCase& c = GetParam();
  asked = 0;
  EXPECT_EQ(number_menu::read_was_interrupted(c.from_console, c.event_within), c.interrupted);
  EXPECT_EQ(asked, c.from_console ? 1 : 0) << "a file's end waits for no event";
}

const ZeroReadCase zero_reads[] = {
    {"CtrlCAtAPrompt", true, event_came, true},
    {"CtrlZThenEnter", true, no_event, false},
    {"EndOfAFile", false, event_came, false},
};
INSTANTIATE_TEST_SUITE_P(Reads, ZeroByteRead, testing::ValuesIn(zero_reads), NameOfCase());

struct WindowCase {
  std::string name;
  unsigned long processes;  // on the program's console
  bool pause_ran;
  bool interrupted;
  bool kept_open;
};

class LastWords : public testing::TestWithParam<WindowCase> {};

TEST_P(LastWords, KeepTheWindowOpenOnlyWhereItWouldClose) {
  const WindowCase& c = GetParam();
  EXPECT_EQ(number_menu::keeps_window_open(c.processes, c.pause_ran, c.interrupted), c.kept_open);
}

const WindowCase windows[] = {
    // Started from Explorer: alone on a console that closes with it.
    {"AloneAfterAFailureOrTheEndOfInput", 1, false, false, true},
    {"AloneAfterChoiceEight", 1, true, false, false},
    {"AloneAfterCtrlC", 1, false, true, false},
    // In cmd, PowerShell or Windows Terminal the shell shares the console and keeps it.
    {"InAShell", 2, false, false, false},
    // No console at all (its output redirected by a service, say): nothing to keep open.
    {"NoConsole", 0, false, false, false},
};
INSTANTIATE_TEST_SUITE_P(Windows, LastWords, testing::ValuesIn(windows), NameOfCase());

}  // namespace
