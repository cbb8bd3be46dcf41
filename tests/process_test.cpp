// The built program, run as a script would run it: redirected input, output to a file.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "case_table.hpp"
#include "expected_tables.hpp"
#include "failing_run.hpp"
#include "failure_lines.hpp"
#include "menu_texts.hpp"
#include "run_program.hpp"

namespace {

using namespace menu_texts;
using namespace std::string_literals;
using case_table::NameOfCase;
using case_table::operator<<;
using failing_run::FailingRun;
using failing_run::FailingRunCase;
using failure_lines::cannot_read;
using failure_lines::cannot_write;

struct ProcessCase {
  std::string name;
  std::string input;
  std::string expected;
  bool exit_chosen;  // the run ends with choice 8, so the end-of-run wait follows
};

#ifdef _WIN32
// Whether every line ends with CR LF, as Windows text does: no bare LF, no lone CR.
bool only_crlf_line_ends(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool cr_alone = text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n');
    const bool lf_alone = text[at] == '\n' && (at == 0 || text[at - 1] != '\r');
    if (cr_alone || lf_alone) {
      return false;
    }
  }
  return true;
}
#endif

// The bytes as the menu wrote them, and what the platform added after choice 8.
void expect_output(const ProgramRun& run, const std::string& expected, bool exit_chosen) {
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
#ifdef _WIN32
  EXPECT_TRUE(only_crlf_line_ends(run.out)) << run.out;
  const std::string out = without_carriage_returns(run.out);
  if (exit_chosen) {
    // The command interpreter's own pause prompt follows the menu's text.
    ASSERT_EQ(out.substr(0, expected.size()), expected);
    EXPECT_NE(out.find("Press any key", expected.size()), std::string::npos) << out;
    return;
  }
  EXPECT_EQ(out, expected);
#else
  // Redirected input is no terminal: the wait writes nothing.
  static_cast<void>(exit_chosen);
  EXPECT_EQ(run.out, expected);
#endif
}

class Process : public testing::TestWithParam<ProcessCase> {};

TEST_P(Process, RedirectedInputGivesExactlyTheExpectedText) {
  const ProcessCase& c = GetParam();
  expect_output(run_number_menu(c.input), c.expected, c.exit_chosen);
}

const ProcessCase sessions[] = {
    {"EvenThenExit", "42 1 0 8", pass + "The number is even.\n" + pass, true},
    {"EmptyInput", "", number_prompt + "\n", false},
    {"InvalidChoiceThenEnd", "5 x 0 8", pass + invalid_choice + number_prompt + "\n", false},
    {"EndAtChoicePrompt", "42 1 8", pass + "The number is even.\n" + pass + "\n", false},
    {"EveryChoice", "-12 1\n-12 2\n-12 3\n-12 4\n-12 5 2\n1 6\n1 7\n1 9\nx\n0 8\n",
     pass + "The number is even.\n" + pass + "The number is negative.\n" + pass +
         "The square root is nan" + pass + "The number contains 2 digits.\n" + pass +
         "Enter position from (1 to 2): The digit on position 2 is 2.\n" + pass +
         expected_tables::addition_table + pass + expected_tables::multiplication_table + pass +
         invalid_choice + number_prompt + number_error + pass,
     true},
};
INSTANTIATE_TEST_SUITE_P(Sessions, Process, testing::ValuesIn(sessions), NameOfCase());

// Every failing run: the bytes that reached standard output, the status and the one line.
TEST_P(FailingRun, GivesTheBytesTheStatusAndTheLine) {
  const FailingRunCase& c = GetParam();
#ifndef NUMBER_MENU_FAULTY_COMMAND
  if (!c.setup.faults.empty()) {
    GTEST_SKIP() << "no linker here that builds the faulty program";
  }
#endif
  const ProgramRun run = run_number_menu(c.input, c.setup);
  ASSERT_FALSE(run.timed_out) << "the run did not end by itself";
  ASSERT_TRUE(run.exited) << "ended by signal " << run.end_signal;
  EXPECT_EQ(without_carriage_returns(run.out), c.out);
  EXPECT_EQ(run.exit_code, c.status);
  EXPECT_EQ(without_carriage_returns(run.err), c.err);
}

// Input that cannot be read is no end of input: the prompt's line is ended as for one, and then
// the run fails, as every filter does.
const FailingRunCase lost_inputs[] = {
    {"Closed", "", {.in = StandardInput::closed}, number_prompt + "\n", 1, cannot_read(EBADF)},
#ifndef _WIN32
    {"Directory",
     "",
     {.in = StandardInput::directory},
     number_prompt + "\n",
     1,
     cannot_read(EISDIR)},
#endif
};
INSTANTIATE_TEST_SUITE_P(StandardInput, FailingRun, testing::ValuesIn(lost_inputs), NameOfCase());

// Output that cannot be written is the one failure: the run stops at once and says so.
const FailingRunCase lost_outputs[] = {
#if NUMBER_MENU_HAVE_FULL_DEVICE
    {"FullDevice", "105\n1\n", {.out = StandardOutput::full_device}, "", 1, cannot_write(ENOSPC)},
    // The full device fails the first prompt, so the input still open is never waited on.
    {"FullDeviceWhileInputStaysOpen",
     "105\n1\n",
     {.in = StandardInput::open_pipe, .out = StandardOutput::full_device},
     "",
     1,
     cannot_write(ENOSPC)},
#endif
#if NUMBER_MENU_HAVE_MEMFD
    // The reason is the one the failed write gave, whatever it was.
    {"WritesRefused", "105\n1\n", {.out = StandardOutput::sealed}, "", 1, cannot_write(EPERM)},
#endif
#ifndef _WIN32
    {"GoneReaderWithSigpipeIgnored",
     "105\n1\n",
     {.out = StandardOutput::gone_reader, .sigpipe_ignored = true},
     "",
     1,
     cannot_write(EPIPE)},
#else
    // Without SIGPIPE, the write to a pipe without a reader fails, and is called so, whatever
    // the C runtime makes of the system's reason.
    {"GoneReader", "105\n1\n", {.out = StandardOutput::gone_reader}, "", 1, cannot_write(EPIPE)},
#endif
    {"Closed", "105\n1\n", {.out = StandardOutput::closed}, "", 1, cannot_write(EBADF)},
#if NUMBER_MENU_HAVE_FULL_DEVICE
    // Like the dialogue's, the answers to --help and --version must arrive, or the run fails.
    {"HelpLost",
     "",
     {.arguments = {"--help"}, .out = StandardOutput::full_device},
     "",
     1,
     cannot_write(ENOSPC)},
    {"VersionLost",
     "",
     {.arguments = {"--version"}, .out = StandardOutput::full_device},
     "",
     1,
     cannot_write(ENOSPC)},
#endif
};
INSTANTIATE_TEST_SUITE_P(StandardOutput, FailingRun, testing::ValuesIn(lost_outputs), NameOfCase());

// As for every filter: a reader that goes away ends the program by SIGPIPE.
TEST(Process, AGoneReaderEndsTheRunBySigpipe) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no SIGPIPE";
#else
  const ProgramRun run = run_number_menu("105\n1\n0 8\n", {.out = StandardOutput::gone_reader});
  ASSERT_FALSE(run.timed_out);
  EXPECT_FALSE(run.exited);
  EXPECT_EQ(run.end_signal, SIGPIPE);
  EXPECT_EQ(run.err, "");
#endif
}

// A file read by the next command too, as `number-menu; cat` in a script shares its input: the next
// reader starts just after the last byte the run used.
struct SharedInputCase {
  std::string name;
  std::string input;
  StandardOutput out;
  std::string left;
};

class SharedInput : public testing::TestWithParam<SharedInputCase> {};

TEST_P(SharedInput, LeavesTheNextReaderWhatTheRunDidNotUse) {
#ifdef _WIN32
  GTEST_SKIP() << "text mode makes the bytes read differ from the file's";
#else
  const SharedInputCase& c = GetParam();
  const ProgramRun run = run_number_menu(c.input, {.in = StandardInput::shared_file, .out = c.out});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.input_left, c.left);
#endif
}

const std::string rest_of_file = "for the next command\n" + std::string(20000, 'x') + "\n";
const SharedInputCase shared_inputs[] = {
    {"ExitChosen", "42 1\n7 8\n" + rest_of_file, StandardOutput::file, "\n" + rest_of_file},
    {"ExitAfterMuchInput", std::string(30000, ' ') + "7 8 " + rest_of_file, StandardOutput::file,
     " " + rest_of_file},
#if NUMBER_MENU_HAVE_FULL_DEVICE
    // The first prompt cannot be written, so nothing is used.
    {"OutputLostAtOnce", "7 8\n" + rest_of_file, StandardOutput::full_device,
     "7 8\n" + rest_of_file},
#endif
#if NUMBER_MENU_HAVE_MEMFD
    // The number was used; the menu could not be written, so the choice was not.
    {"OutputLostAfterANumber", "7 8\n" + rest_of_file, StandardOutput::room_for_the_first_prompt,
     " 8\n" + rest_of_file},
#endif
};
INSTANTIATE_TEST_SUITE_P(Offset, SharedInput, testing::ValuesIn(shared_inputs), NameOfCase());

struct ArgumentCase {
  std::string name;
  std::vector<std::string> arguments;
  int exit_code;
  std::string out;
  std::string err;
};

class Arguments : public testing::TestWithParam<ArgumentCase> {};

// --help and --version answer and exit; anything else is refused; none of them reads a byte.
TEST_P(Arguments, AnswerOrRefuseWithoutReadingTheInput) {
  const ArgumentCase& c = GetParam();
  const std::string input = "5 8\n";
#ifdef _WIN32
  const ProgramRun run = run_number_menu(input, {.arguments = c.arguments});
#else
  const ProgramRun run =
      run_number_menu(input, {.arguments = c.arguments, .in = StandardInput::shared_file});
  EXPECT_EQ(run.input_left, input);
#endif
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, c.exit_code);
  EXPECT_EQ(without_carriage_returns(run.out), c.out);
  EXPECT_EQ(without_carriage_returns(run.err), c.err);
}

const std::string try_help = "Try 'number-menu --help'.\n";
const std::string too_many = "number-menu: too many arguments\n" + try_help;
const std::string description =
    "Answer questions about a whole number from a text menu: odd or even,\n"
    "positive or negative, its square root, its number of digits, the digit at\n"
    "a position, and the 12 by 12 addition and multiplication tables. With no\n"
    "argument, the menu runs on standard input and standard output.\n"
    "\n";
#ifdef _WIN32
const std::string usage = "Usage: number-menu [-h | --help | /? | --version]\n" + description +
                          "  -h, --help, /?  show this help and exit\n"
                          "  --version       show the version and exit\n"
                          "\n"
                          "To leave, choose 8 (Exit), or end the input: Ctrl-Z, Enter, on a new "
                          "line.\n"
                          "The manual: README.txt, beside number-menu.exe or in "
                          "..\\share\\doc\\number-menu\n";
#else
const std::string usage = "Usage: number-menu [-h | --help | --version]\n" + description +
                          "  -h, --help  show this help and exit\n"
                          "  --version   show the version and exit\n"
                          "\n"
                          "To leave, choose 8 (Exit), or end the input: Ctrl-D at the start of a "
                          "line.\n"
                          "The manual: man number-menu\n";
#endif
const ArgumentCase arguments[] = {
    {"Help", {"--help"}, 0, usage, ""},
    {"ShortHelp", {"-h"}, 0, usage, ""},
    {"Version", {"--version"}, 0, "number-menu " NUMBER_MENU_VERSION "\n", ""},
#ifdef _WIN32
    {"WindowsHelp", {"/?"}, 0, usage, ""},
#else
    {"WindowsHelpIsUnknownHere", {"/?"}, 2, "", "number-menu: unknown argument '/?'\n" + try_help},
#endif
    {"Unknown",
     {"--frobnicate"},
     2,
     "",
     "number-menu: unknown argument '--frobnicate'\n" + try_help},
    {"NumberAsArgument", {"42"}, 2, "", "number-menu: unknown argument '42'\n" + try_help},
    // Each is known, but only one is answered.
    {"VersionAndHelp", {"--version", "--help"}, 2, "", too_many},
    {"HelpTwice", {"--help", "--help"}, 2, "", too_many},
    // An unknown one is named, wherever it stands.
    {"UnknownAfterAKnownOne",
     {"--version", "-x"},
     2,
     "",
     "number-menu: unknown argument '-x'\n" + try_help},
};
INSTANTIATE_TEST_SUITE_P(CommandLine, Arguments, testing::ValuesIn(arguments), NameOfCase());

// The help fits a console or terminal of 80 columns, whose last column a line must leave free
// lest it wrap: every line at most 79 characters, however the text changes.
TEST(Process, HelpFitsEightyColumns) {
  const ProgramRun run = run_number_menu("", {.arguments = {"--help"}});
  ASSERT_TRUE(run.exited);
  std::istringstream lines(without_carriage_returns(run.out));
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_LE(line.size(), 79U) << line;
  }
  EXPECT_GT(count, 5U) << run.out;
}

const std::size_t large = std::size_t{8} * 1024 * 1024;

const ProcessCase hostile_inputs[] = {
    {"MegabytesOfDigits", std::string(large, '7') + "\n0 8", number_prompt + number_error + pass,
     true},
    {"MegabytesOfJunkWithoutLineFeed", std::string(large, '#'),
     number_prompt + number_error + number_prompt + "\n", false},
    {"MegabytesOfBlanks", std::string(large, ' ') + "0 8", pass, true},
    {"BinaryBytes", "\0\n\xff\xfe\n\xc3\xa9\n0 8"s,
     number_prompt + number_error + number_prompt + number_error + number_prompt + number_error +
         pass,
     true},
    {"CarriageReturnLineFeed", "42\r\n1\r\n105\r\n5\r\n2\r\n0\r\n8\r\n",
     pass + "The number is even.\n" + pass +
         "Enter position from (1 to 3): The digit on position 2 is 0.\n" + pass,
     true},
    {"EndsInsideANumber", "42 1 12", pass + "The number is even.\n" + pass + "\n", false},
    {"EndsInsideASign", "42 1 -",
     pass + "The number is even.\n" + number_prompt + number_error + number_prompt + "\n", false},
    {"EndsAtTheNumberPrompt", "42 1\n", pass + "The number is even.\n" + number_prompt + "\n",
     false},
    {"EndsAtTheChoicePrompt", "42\n", pass + "\n", false},
    {"EndsAtThePositionPrompt", "105 5\n", pass + "Enter position from (1 to 3): \n", false},
};
INSTANTIATE_TEST_SUITE_P(HostileInput, Process, testing::ValuesIn(hostile_inputs), NameOfCase());

// Files that Windows tools write: a UTF-8 byte-order mark at the very start is skipped (Notepad's
// "UTF-8 with BOM", PowerShell 5.1's -Encoding UTF8); anywhere else it is bytes like any other.
// A Ctrl-Z byte ends redirected input on Windows, as text mode does; elsewhere it is a byte.
const ProcessCase windows_files[] = {
    {"Utf8ByteOrderMark",
     "\xEF\xBB\xBF"
     "5 1 0 8",
     pass + "The number is odd.\n" + pass, true},
    {"Utf8ByteOrderMarkAlone", "\xEF\xBB\xBF", number_prompt + "\n", false},
    {"Utf8ByteOrderMarkLater",
     "5 1\n\xEF\xBB\xBF"
     "0 8\n",
     pass + "The number is odd.\n" + number_prompt + number_error + number_prompt + "\n", false},
#ifdef _WIN32
    {"CtrlZAtALineStart",
     "42 1\n\x1a"
     "5 2 0 8\n",
     pass + "The number is even.\n" + number_prompt + "\n", false},
    {"CtrlZInsideANumber",
     "42 1\n1\x1a"
     "2 1\n0 8\n",
     pass + "The number is even.\n" + pass + "\n", false},
#else
    {"CtrlZAtALineStart",
     "42 1\n\x1a"
     "5 2 0 8\n",
     pass + "The number is even.\n" + number_prompt + number_error + number_prompt + "\n", false},
    {"CtrlZInsideANumber",
     "42 1\n1\x1a"
     "2 1\n0 8\n",
     pass + "The number is even.\n" + pass + invalid_choice + pass, true},
#endif
};
INSTANTIATE_TEST_SUITE_P(WindowsFiles, Process, testing::ValuesIn(windows_files), NameOfCase());

// The wait after choice 8 is the system's own pause, however COMSPEC is set, and it reads
// standard input: from a pipe that stays open, it waits for one more byte or the pipe's end.
TEST(WindowsPause, IsTheSystemsOwnAndWaitsOnAnOpenPipe) {
#ifndef _WIN32
  GTEST_SKIP() << "the wait is the command interpreter's pause on Windows only";
#else
  const char* const comspec = std::getenv("COMSPEC");
  const std::string saved = comspec != nullptr ? comspec : "";
  _putenv_s("COMSPEC", "C:\\nowhere\\cmd.exe");
  const ProgramRun run = run_number_menu(
      "0 8\n",
      {.in = StandardInput::open_pipe, .input_held_open = std::chrono::milliseconds(1000)});
  _putenv_s("COMSPEC", saved.c_str());
  EXPECT_TRUE(run.outlived_open_input) << "the pause did not wait";
  expect_output(run, pass, true);
#endif
}

// PowerShell 5.1's > and Out-File write UTF-16: refused before any answer, with one line that says
// how to save it instead.
using failure_lines::utf16_refused;
const FailingRunCase utf16_inputs[] = {
    {"LittleEndian",
     "\xFF\xFE"
     "5\0 \0"
     "8\0\r\0\n\0"s,
     {},
     number_prompt + "\n",
     1,
     utf16_refused},
    {"BigEndian",
     "\xFE\xFF\0"
     "5\0 \0"
     "8\0\r\0\n"s,
     {},
     number_prompt + "\n",
     1,
     utf16_refused},
};
INSTANTIATE_TEST_SUITE_P(ByteOrderMark, FailingRun, testing::ValuesIn(utf16_inputs), NameOfCase());

// Long lines are read as a stream: memory stays flat however long the line.
TEST(TimedProcess, PeakMemoryDoesNotGrowWithTheInput) {
#if !NUMBER_MENU_HAVE_PROC
  GTEST_SKIP() << "peak memory is read from /proc, which this system has not";
#else
  // Each input leaves the program waiting at the number prompt, still running.
  const std::string awaited = number_error + number_prompt;
  const long small = peak_memory_kib_while_running("x\n", awaited);
  const long digits = peak_memory_kib_while_running(std::string(4 * large, '9') + "\n", awaited);
  const long junk = peak_memory_kib_while_running(std::string(4 * large, 'x') + "\n", awaited);
  ASSERT_GT(small, 0);
  ASSERT_GT(digits, 0);
  ASSERT_GT(junk, 0);
  constexpr long bound_kib = 512;
  EXPECT_LE(digits - small, bound_kib) << small << " KiB for a short line";
  EXPECT_LE(junk - small, bound_kib) << small << " KiB for a short line";
  std::cout << "peak memory: " << small << " KiB for a short line, " << digits << " KiB for "
            << 4 * large << " digits, " << junk << " KiB for as much junk\n";
#endif
}

}  // namespace
