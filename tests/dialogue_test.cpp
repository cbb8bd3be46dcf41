/*
 * Runs the menu dialogue on in-memory streams and checks its output byte for byte, together with
 * the RunEnd it returns. Tables of cases feed one parameterised test: each holds an input, the
 * whole text expected for it and the way the run should end. Expected texts are joined from shared
 * pieces, where a pass is what one number and one choice bring up before the answer. A separate
 * test swaps in a string buffer that notes its size at each flush, since the finished text alone
 * cannot show when it was flushed.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dialogue_texts.hpp"
#include "menu.hpp"

namespace {

using namespace dialogue_texts;
using number_menu::RunEnd;

struct DialogueCase {
  std::string name;
  std::string input;
  std::string expected;
  RunEnd end;
};

// GoogleTest prints a failing parameter through this; without it the report would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const DialogueCase& c) {
  return out << c.name;
}

// The result becomes part of the test's name, so a case name must be unique in its table and hold
// only letters, digits and underscores.
std::string NameOfCase(const testing::TestParamInfo<DialogueCase>& param_info) {
  return param_info.param.name;
}

class Dialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, WritesExactlyTheExpectedText) {
  const DialogueCase& c = GetParam();
  std::istringstream in(c.input);
  std::ostringstream out;
  EXPECT_EQ(number_menu::run_menu(in, out), c.end);
  EXPECT_EQ(out.str(), c.expected);
}

// One answered pass followed by "0 8": the answer, then the exit pass.
DialogueCase answered(std::string name, std::string input, const std::string& answer) {
  // The exit pass sits on the same line as the input, so this suits only choices that read as an
  // int: "16 3" becomes "16 3 0 8". A choice that fails to read would discard the "0 8" too, and
  // such cases are written out in full.
  return {std::move(name), std::move(input) + " 0 8", pass + answer + pass, RunEnd::exit_chosen};
}

const DialogueCase main_paths[] = {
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
INSTANTIATE_TEST_SUITE_P(MainPaths, Dialogue, testing::ValuesIn(main_paths), NameOfCase);

// The least and greatest int are here for parity and sign. Roots show six significant digits: that
// of 2147483647 is about 46340.95 and prints as 46341.
const DialogueCase properties[] = {
    answered("ZeroIsEven", "0 1", "The number is even.\n"),
    answered("ZeroIsPositive", "0 2", "The number is positive.\n"),
    answered("MinusSevenIsOdd", "-7 1", "The number is odd.\n"),
    answered("MinusSevenIsNegative", "-7 2", "The number is negative.\n"),
    answered("MinusEightIsEven", "-8 1", "The number is even.\n"),
    answered("LeastIsEven", "-2147483648 1", "The number is even.\n"),
    answered("LeastIsNegative", "-2147483648 2", "The number is negative.\n"),
    answered("GreatestIsOdd", "2147483647 1", "The number is odd.\n"),
    answered("GreatestIsPositive", "2147483647 2", "The number is positive.\n"),
    answered("RootOf16", "16 3", "The square root is 4"),
    answered("RootOf2", "2 3", "The square root is 1.41421"),
    answered("RootOf10", "10 3", "The square root is 3.16228"),
    answered("RootOf99", "99 3", "The square root is 9.94987"),
    answered("RootOf0", "0 3", "The square root is 0"),
    answered("RootOfGreatest", "2147483647 3", "The square root is 46341"),
    answered("RootOfNegative", "-4 3", "The square root is nan"),
    answered("RootOfLeast", "-2147483648 3", "The square root is nan"),
};
INSTANTIATE_TEST_SUITE_P(NumberProperties, Dialogue, testing::ValuesIn(properties), NameOfCase);

// Two kinds of bad choice give the same answer. One reads as an int but is not on the menu, and
// leaves the rest of its line for the next pass; the other does not read at all, as 2147483648,
// one above the greatest int.
const DialogueCase invalid_choices[] = {
    answered("Zero", "5 0", invalid_choice),
    answered("Nine", "5 9", invalid_choice),
    answered("Negative", "5 -1", invalid_choice),
    answered("Least", "5 -2147483648", invalid_choice),
    answered("Greatest", "5 2147483647", invalid_choice),
    // A choice that fails to read takes the rest of its line with it.
    {"NonNumericDiscardsLine", "5 x 0 8", pass + invalid_choice + number_prompt + "\n",
     RunEnd::end_of_input},
    {"NonNumericThenNextLine", "5 x 1 1\n0 8", pass + invalid_choice + pass, RunEnd::exit_chosen},
    {"AboveRange", "5 2147483648 1 1\n0 8", pass + invalid_choice + pass, RunEnd::exit_chosen},
    {"BelowRange", "5 -2147483649\n0 8", pass + invalid_choice + pass, RunEnd::exit_chosen},
    // Not a stale choice: a failed read after a valid choice must not rerun the old action.
    {"FailedReadDoesNotRepeatLastChoice", "4 1 4 y\n0 8",
     pass + "The number is even.\n" + pass + invalid_choice + pass, RunEnd::exit_chosen},
    {"TrailingTextStaysForNextRead", "12abc", pass + invalid_choice + number_prompt + "\n",
     RunEnd::end_of_input},
};
INSTANTIATE_TEST_SUITE_P(InvalidChoice, Dialogue, testing::ValuesIn(invalid_choices), NameOfCase);

// A number that fails to read brings the error and a new number prompt, with no menu between. In
// "2147483648 1" the 1 is dropped with its line; left in place, it would be taken as the next
// number and the 0 below it as the choice.
const DialogueCase failed_numbers[] = {
    {"Text", "abc\n16 3 0 8", number_prompt + number_error + pass + "The square root is 4" + pass,
     RunEnd::exit_chosen},
    {"AboveRangeDiscardsLine", "2147483648 1\n0 8", number_prompt + number_error + pass,
     RunEnd::exit_chosen},
    {"BelowRange", "-2147483649\n0 8", number_prompt + number_error + pass, RunEnd::exit_chosen},
    {"ManyDigits", std::string(1000, '9') + "\n0 8", number_prompt + number_error + pass,
     RunEnd::exit_chosen},
    {"TwiceInARow", "x\ny\n0 8", number_prompt + number_error + number_prompt + number_error + pass,
     RunEnd::exit_chosen},
    {"LoneMinusThenEnd", "-", number_prompt + number_error + number_prompt + "\n",
     RunEnd::end_of_input},
    {"TextWithoutLineFeed", "junk", number_prompt + number_error + number_prompt + "\n",
     RunEnd::end_of_input},
};
INSTANTIATE_TEST_SUITE_P(FailedNumberRead, Dialogue, testing::ValuesIn(failed_numbers), NameOfCase);

// At the end of the input the dialogue ends the open prompt's line with a line feed and reports no
// error. In "42 1 8" the 8 is the second pass's number, not a choice, so the end is met at the
// choice prompt.
const DialogueCase end_of_input[] = {
    {"Empty", "", number_prompt + "\n", RunEnd::end_of_input},
    {"OnlyWhiteSpace", " \n\t\n  ", number_prompt + "\n", RunEnd::end_of_input},
    {"AtChoicePrompt", "7", pass + "\n", RunEnd::end_of_input},
    {"AtChoicePromptAfterLineFeed", "7\n", pass + "\n", RunEnd::end_of_input},
    {"NumberPromptAfterAnswer", "42 1", pass + "The number is even.\n" + number_prompt + "\n",
     RunEnd::end_of_input},
    {"ExitReadAsNumber", "42 1 8", pass + "The number is even.\n" + pass + "\n",
     RunEnd::end_of_input},
};
INSTANTIATE_TEST_SUITE_P(EndOfInput, Dialogue, testing::ValuesIn(end_of_input), NameOfCase);

// Records how much had been written at each flush.
class FlushRecorder : public std::stringbuf {
 public:
  std::vector<std::size_t> flushed_at;

 protected:
  // std::ostream::flush ends up here. str() copies the text without consuming it, so the sizes are
  // running totals; returning -1 instead would set the stream's badbit.
  int sync() override {
    flushed_at.push_back(str().size());
    return 0;
  }
};

// The input makes seven reads: 5 and 9, then 105, 5 and 2, then 0 and 8. With the flush after the
// invalid choice 9, that makes eight flushes, one for each piece below.
TEST(DialogueFlush, FlushesBeforeEveryReadAndAfterAnInvalidChoiceOnly) {
  std::istringstream in("5 9 105 5 2 0 8");
  FlushRecorder recorder;
  std::ostream out(&recorder);
  number_menu::run_menu(in, out);

  // The dialogue, cut where it must be flushed.
  const std::string pieces[] = {
      number_prompt,
      menu + choice_prompt,
      invalid_choice,
      number_prompt,
      menu + choice_prompt,
      "Enter position from (1 to 3): ",
      "The digit on position 2 is 0.\n" + number_prompt,
      menu + choice_prompt,
  };
  // Turns the pieces into running totals, the form the recorder keeps, so a missing, extra or
  // misplaced flush changes the list.
  std::vector<std::size_t> expected;
  std::size_t written = 0;
  for (const std::string& piece : pieces) {
    written += piece.size();
    expected.push_back(written);
  }
  EXPECT_EQ(recorder.flushed_at, expected);
  // The last flush came before choice 8 was read, so equal sizes show that exiting writes nothing
  // more.
  EXPECT_EQ(recorder.str().size(), written);
}

}  // namespace
