#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "actions.hpp"
#include "dialogue_texts.hpp"
#include "expected_tables.hpp"
#include "menu.hpp"

namespace {

using namespace dialogue_texts;
using expected_tables::addition_table;
using expected_tables::multiplication_table;

struct DigitCountCase {
  std::int32_t number;
  std::int32_t digits;
};

TEST(DigitCount, CountsTheDigitsOfTheMagnitude) {
  const DigitCountCase cases[] = {
      {0, 1},           {9, 1},  {10, 2},  {99, 2},   {100, 3},          {109, 3},
      {2147483647, 10}, {-1, 1}, {-10, 2}, {-123, 3}, {-2147483648, 10},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    number_menu::print_digit_count(out, c.number);
    EXPECT_EQ(out.str(), "The number contains " + std::to_string(c.digits) + " digits.\n")
        << "number " << c.number;
  }
}

struct DigitAtCase {
  std::int32_t number;
  std::string position_input;
  std::string expected;
};

std::string asked(int digits, const std::string& answer) {
  return "Enter position from (1 to " + std::to_string(digits) + "): " + answer;
}
std::string digit(int position, int value) {
  return "The digit on position " + std::to_string(position) + " is " + std::to_string(value) +
         ".\n";
}
const std::string invalid_position = "Error: Invalid position.\n";

TEST(DigitAtPosition, AnswersEveryPositionOrTheError) {
  const DigitAtCase cases[] = {
      {105, "1", asked(3, digit(1, 1))},
      {105, "2", asked(3, digit(2, 0))},
      {105, "3", asked(3, digit(3, 5))},
      {105, "0", asked(3, invalid_position)},
      {105, "4", asked(3, invalid_position)},
      {105, "-1", asked(3, invalid_position)},
      {0, "1", asked(1, digit(1, 0))},
      {7, "1", asked(1, digit(1, 7))},
      {7, "2", asked(1, invalid_position)},
      {2147483647, "1", asked(10, digit(1, 2))},
      {2147483647, "10", asked(10, digit(10, 7))},
      {-123, "1", asked(3, digit(1, 1))},
      {-123, "2", asked(3, digit(2, 2))},
      {-123, "3", asked(3, digit(3, 3))},
      {-123, "4", asked(3, invalid_position)},
      {-2147483648, "1", asked(10, digit(1, 2))},
      {-2147483648, "10", asked(10, digit(10, 8))},
      {105, "x", asked(3, invalid_position)},
      {105, "2147483648", asked(3, invalid_position)},
      {105, "-2147483649", asked(3, invalid_position)},
      {105, "", asked(3, invalid_position)},
      {105, " \n ", asked(3, invalid_position)},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.position_input);
    std::ostringstream out;
    number_menu::print_digit_at_position(in, out, c.number);
    EXPECT_EQ(out.str(), c.expected)
        << "number " << c.number << ", position '" << c.position_input << "'";
  }
}

struct DialogueCase {
  std::string input;
  std::string expected;
};

TEST(DigitAtPosition, ReadsThePositionLikeEveryOtherValue) {
  const DialogueCase cases[] = {
      {"105 5 3 0 8", pass + asked(3, digit(3, 5)) + pass},
      {"105\n5\n2\n0\n8\n", pass + asked(3, digit(2, 0)) + pass},
      // A failed position takes the rest of its line with it.
      {"105 5 x 1 1\n0 8", pass + asked(3, invalid_position) + pass},
      {"105 5 99999999999 1 1\n0 8", pass + asked(3, invalid_position) + pass},
      // The input ends at the position prompt: the next read meets the end too.
      {"105 5", pass + asked(3, invalid_position) + number_prompt + "\n"},
      {"-0 5 1 0 8", pass + asked(1, digit(1, 0)) + pass},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    number_menu::run_menu(in, out);
    EXPECT_EQ(out.str(), c.expected) << "input '" << c.input << "'";
  }
}

TEST(Table, ChoiceSixWritesTheAdditionTable) {
  std::ostringstream out;
  number_menu::print_table(out, 6);
  EXPECT_EQ(out.str(), addition_table);
}

TEST(Table, ChoiceSevenWritesTheMultiplicationTable) {
  std::ostringstream out;
  number_menu::print_table(out, 7);
  EXPECT_EQ(out.str(), multiplication_table);
}

TEST(Table, NumberChangesNeitherTableAndThePromptFollowsDirectly) {
  for (const char* number : {"0", "-2147483648", "2147483647", "12"}) {
    const std::string n = number;
    std::istringstream in(n + " 6 " + n + " 7 0 8");
    std::ostringstream out;
    number_menu::run_menu(in, out);
    EXPECT_EQ(out.str(), pass + addition_table + pass + multiplication_table + pass)
        << "number " << number;
  }
}

}  // namespace
