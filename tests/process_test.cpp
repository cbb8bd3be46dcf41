#include <gtest/gtest.h>

#include <string>

#include "dialogue_texts.hpp"
#include "expected_tables.hpp"
#include "run_program.hpp"

namespace {

using namespace dialogue_texts;

struct ProcessCase {
  std::string name;
  std::string input;
  std::string expected;
  bool exit_chosen;  // the run ends with choice 8, so the end-of-run wait follows
};

std::ostream& operator<<(std::ostream& out, const ProcessCase& c) {
  return out << c.name;
}

std::string NameOfCase(const testing::TestParamInfo<ProcessCase>& param_info) {
  return param_info.param.name;
}

// The bytes as the dialogue wrote them, and what the platform added after choice 8.
void expect_dialogue(const ProgramRun& run, const std::string& expected, bool exit_chosen) {
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
#ifdef _WIN32
  const std::string out = without_carriage_returns(run.out);
  if (exit_chosen) {
    // The command interpreter's own pause prompt follows the dialogue.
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

TEST_P(Process, RedirectedInputGivesTheExactDialogue) {
  const ProcessCase& c = GetParam();
  expect_dialogue(run_number_menu(c.input), c.expected, c.exit_chosen);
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
INSTANTIATE_TEST_SUITE_P(Sessions, Process, testing::ValuesIn(sessions), NameOfCase);

TEST(Process, ClosedStandardInputEndsTheRun) {
#ifdef _WIN32
  GTEST_SKIP() << "the command interpreter cannot start a program without standard input";
#else
  expect_dialogue(run_number_menu("", StandardInput::closed), number_prompt + "\n", false);
#endif
}

}  // namespace
