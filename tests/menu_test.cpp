// The menu loop on string streams: whole sessions, byte for byte.
#include "menu.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "case_table.hpp"
#include "expected_tables.hpp"
#include "flush_recorder.hpp"
#include "menu_texts.hpp"

namespace {

using namespace menu_texts;
using case_table::NameOfCase;
using case_table::operator<<;
using expected_tables::addition_table;
using expected_tables::multiplication_table;
using number_menu::RunEnd;

struct MenuCase {
  std::string name;
  std::string input;
  std::string expected;
  RunEnd end;
};

class Menu : public testing::TestWithParam<MenuCase> {};

TEST_P(Menu, WritesExactlyTheExpectedText) {
  const MenuCase& c = GetParam();
  std::istringstream in(c.input);
  std::ostringstream out;
  EXPECT_EQ(number_menu::run_menu(in, out), c.end);
  EXPECT_EQ(out.str(), c.expected);
}

// One answered pass followed by "0 8": the answer, then the exit pass.
MenuCase answered(std::string name, std::string input, const std::string& answer) {
  return {std::move(name), std::move(input) + " 0 8", pass + answer + pass, RunEnd::exit_chosen};
}

std::string position_asked(int digits, const std::string& answer) {
  return "Enter position from (1 to " + std::to_string(digits) + "): " + answer;
}
const std::string invalid_position = "Error: Invalid position.\n";

const MenuCase main_paths[] = {
    {"EvenThenExit", "42 1 0 8", pass + "The number is even.\n" + pass, RunEnd::exit_chosen},
    {"ExitOnFirstPassAfterReadingNumber", "3 8", pass, RunEnd::exit_chosen},
    {"NumberAndChoiceOnSeparateLines", "42\n1\n0\n8\n", pass + "The number is even.\n" + pass,
     RunEnd::exit_chosen},
    {"SeveralPasses", "7 1 7 2 16 3 0 8",
     pass + "The number is odd.\n" + pass + "The number is positive.\n" + pass +
         "The square root is 4" + pass,
     RunEnd::exit_chosen},
    {"InputAfterExitIsNotRead", "1 8 2 1", pass, RunEnd::exit_chosen},
    {"PlusSign", "+6 1 0 8", pass + "The number is even.\n" + pass, RunEnd::exit_chosen},
};
INSTANTIATE_TEST_SUITE_P(MainPaths, Menu, testing::ValuesIn(main_paths), NameOfCase());

// Each choice reaches its own action with the number read in the same pass.
const MenuCase each_choice[] = {
    answered("Parity", "-7 1", "The number is odd.\n"),
    answered("Sign", "-1 2", "The number is negative.\n"),
    // The root ends without a line end: the next prompt follows on the same line.
    answered("SquareRoot", "2 3", "The square root is 1.41421"),
    answered("DigitCount", "-123 4", "The number contains 3 digits.\n"),
    answered("DigitAtPosition", "105 5 3", position_asked(3, "The digit on position 3 is 5.\n")),
    answered("AdditionTable", "-2147483648 6", addition_table),
    answered("MultiplicationTable", "2147483647 7", multiplication_table),
};
INSTANTIATE_TEST_SUITE_P(EachChoice, Menu, testing::ValuesIn(each_choice), NameOfCase());

const MenuCase invalid_choices[] = {
    answered("Zero", "5 0", invalid_choice),
    answered("Nine", "5 9", invalid_choice),
    answered("Negative", "5 -1", invalid_choice),
    answered("Least", "5 -2147483648", invalid_choice),
    answered("Greatest", "5 2147483647", invalid_choice),
    // A choice that fails to read takes the rest of its line with it.
    {"NonNumericDiscardsLine", "5 x 0 8", pass + invalid_choice + number_prompt + "\n",
     RunEnd::stopped},
    {"NonNumericThenNextLine", "5 x 1 1\n0 8", pass + invalid_choice + pass, RunEnd::exit_chosen},
    {"AboveRange", "5 2147483648 1 1\n0 8", pass + invalid_choice + pass, RunEnd::exit_chosen},
    {"BelowRange", "5 -2147483649\n0 8", pass + invalid_choice + pass, RunEnd::exit_chosen},
    // Not a stale choice: a failed read after a valid choice must not rerun the old action.
    {"FailedReadDoesNotRepeatLastChoice", "4 1 4 y\n0 8",
     pass + "The number is even.\n" + pass + invalid_choice + pass, RunEnd::exit_chosen},
    {"TrailingTextStaysForNextRead", "12abc", pass + invalid_choice + number_prompt + "\n",
     RunEnd::stopped},
    // The number read stops at the point, which then answers the choice prompt.
    {"DecimalPoint", "1.5\n0 8", pass + invalid_choice + pass, RunEnd::exit_chosen},
};
INSTANTIATE_TEST_SUITE_P(InvalidChoice, Menu, testing::ValuesIn(invalid_choices), NameOfCase());

const MenuCase failed_numbers[] = {
    {"Text", "abc\n16 3 0 8", number_prompt + number_error + pass + "The square root is 4" + pass,
     RunEnd::exit_chosen},
    {"AboveRangeDiscardsLine", "2147483648 1\n0 8", number_prompt + number_error + pass,
     RunEnd::exit_chosen},
    {"BelowRange", "-2147483649\n0 8", number_prompt + number_error + pass, RunEnd::exit_chosen},
    {"ManyDigits", std::string(1000, '9') + "\n0 8", number_prompt + number_error + pass,
     RunEnd::exit_chosen},
    {"TwiceInARow", "x\ny\n0 8", number_prompt + number_error + number_prompt + number_error + pass,
     RunEnd::exit_chosen},
    {"LoneMinusThenEnd", "-", number_prompt + number_error + number_prompt + "\n", RunEnd::stopped},
    {"TextWithoutLineFeed", "junk", number_prompt + number_error + number_prompt + "\n",
     RunEnd::stopped},
};
INSTANTIATE_TEST_SUITE_P(FailedNumberRead, Menu, testing::ValuesIn(failed_numbers), NameOfCase());

const MenuCase position_reads[] = {
    {"OnSeparateLines", "105\n5\n2\n0\n8\n",
     pass + position_asked(3, "The digit on position 2 is 0.\n") + pass, RunEnd::exit_chosen},
    // A failed position takes the rest of its line with it.
    {"TextDiscardsLine", "105 5 x 1 1\n0 8", pass + position_asked(3, invalid_position) + pass,
     RunEnd::exit_chosen},
    {"AboveRangeDiscardsLine", "105 5 99999999999 1 1\n0 8",
     pass + position_asked(3, invalid_position) + pass, RunEnd::exit_chosen},
    // The input ends at the position prompt: the run stops there, as at the other prompts.
    {"EndOfInput", "105 5", pass + position_asked(3, "\n"), RunEnd::stopped},
    {"EndOfInputAfterWhiteSpace", "105 5 \n\t", pass + position_asked(3, "\n"), RunEnd::stopped},
    {"MinusZeroIsZero", "-0 5 1 0 8",
     pass + position_asked(1, "The digit on position 1 is 0.\n") + pass, RunEnd::exit_chosen},
};
INSTANTIATE_TEST_SUITE_P(PositionRead, Menu, testing::ValuesIn(position_reads), NameOfCase());

const MenuCase end_of_input[] = {
    {"Empty", "", number_prompt + "\n", RunEnd::stopped},
    {"OnlyWhiteSpace", " \n\t\n  ", number_prompt + "\n", RunEnd::stopped},
    {"AtChoicePrompt", "7", pass + "\n", RunEnd::stopped},
    {"AtChoicePromptAfterLineFeed", "7\n", pass + "\n", RunEnd::stopped},
    {"NumberPromptAfterAnswer", "42 1", pass + "The number is even.\n" + number_prompt + "\n",
     RunEnd::stopped},
    {"ExitReadAsNumber", "42 1 8", pass + "The number is even.\n" + pass + "\n", RunEnd::stopped},
};
INSTANTIATE_TEST_SUITE_P(EndOfInput, Menu, testing::ValuesIn(end_of_input), NameOfCase());

const std::string flush_session = "5 9 105 5 2 0 8";

TEST(MenuFlush, FlushesBeforeEveryReadAfterAnInvalidChoiceAndAtTheEndOnly) {
  std::istringstream in(flush_session);
  FlushRecorder recorder;
  std::ostream out(&recorder);
  EXPECT_EQ(number_menu::run_menu(in, out), RunEnd::exit_chosen);

  // The dialogue, cut where it must be flushed; the last flush comes before the wait.
  const std::string pieces[] = {
      number_prompt,
      menu + choice_prompt,
      invalid_choice,
      number_prompt,
      menu + choice_prompt,
      position_asked(3, ""),
      "The digit on position 2 is 0.\n" + number_prompt,
      menu + choice_prompt,
      "",
  };
  std::vector<std::size_t> expected;
  std::size_t written = 0;
  for (const std::string& piece : pieces) {
    written += piece.size();
    expected.push_back(written);
  }
  EXPECT_EQ(recorder.flushed_at, expected);
  EXPECT_EQ(recorder.str().size(), written);
}

struct FailedOutputCase {
  std::string name;
  std::string input;
  std::size_t failing_flush;
  std::string written;  // all the dialogue wrote, up to the flush that failed
  std::string unread;   // the input left as it was
  RunEnd end = RunEnd::stopped;
};

class MenuOutputFails : public testing::TestWithParam<FailedOutputCase> {};

TEST_P(MenuOutputFails, StopsAtTheFailedFlushAndReadsNothingMore) {
  const FailedOutputCase& c = GetParam();
  std::istringstream in(c.input);
  FlushRecorder recorder(c.failing_flush);
  std::ostream out(&recorder);
  EXPECT_EQ(number_menu::run_menu(in, out), c.end);
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(recorder.str(), c.written);
  EXPECT_EQ(recorder.flushed_at.size(), c.failing_flush) << "flushed again after the failure";
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            c.unread);
}

const FailedOutputCase failed_outputs[] = {
    {"FirstNumberPrompt", flush_session, 1, number_prompt, flush_session},
    {"ChoicePrompt", flush_session, 2, pass, " 9 105 5 2 0 8"},
    {"AfterInvalidChoice", flush_session, 3, pass + invalid_choice, " 105 5 2 0 8"},
    {"LaterNumberPrompt", flush_session, 4, pass + invalid_choice + number_prompt, " 105 5 2 0 8"},
    {"PositionPrompt", flush_session, 6, pass + invalid_choice + pass + position_asked(3, ""),
     " 2 0 8"},
    // Exit was chosen, but the dialogue did not reach the screen: the wait writes nothing.
    {"BeforeTheWait", flush_session, 9,
     pass + invalid_choice + pass + position_asked(3, "The digit on position 2 is 0.\n") + pass, "",
     RunEnd::exit_chosen},
    {"LineEndAtTheEndOfInput", "42", 3, pass + "\n", ""},
};
INSTANTIATE_TEST_SUITE_P(AtEachFlush, MenuOutputFails, testing::ValuesIn(failed_outputs),
                         NameOfCase());

}  // namespace
