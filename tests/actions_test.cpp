// Each action's answer on its own, for the numbers where answers are easy to get wrong.
#include "actions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "case_table.hpp"
#include "expected_tables.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;

using Action = void (*)(std::ostream&, std::int32_t);

// One row for the shared test below. The action is a plain function pointer, so any printer that
// takes a stream and a number fits; print_digit_at_position also reads input and print_table takes
// a menu choice, so those two have their own case types.
struct AnswerCase {
  std::string name;
  Action action;
  std::int32_t number;
  std::string expected;
};

class Answer : public testing::TestWithParam<AnswerCase> {};

// The whole output is compared, so a missing line end or an extra space fails as surely as a wrong
// answer.
TEST_P(Answer, IsExact) {
  const AnswerCase& c = GetParam();
  std::ostringstream out;
  c.action(out, c.number);
  EXPECT_EQ(out.str(), c.expected);
}

// Defined above the table because its rows copy these strings: objects in one source file are
// initialised in the order they are written.
const std::string even = "The number is even.\n";
const std::string odd = "The number is odd.\n";
// In C++ the remainder of a negative odd number is negative, -7 % 2 being -1, so a parity check
// that compared it with 1 would call -7 even.
const AnswerCase parities[] = {
    {"Zero", number_menu::print_parity, 0, even},
    {"One", number_menu::print_parity, 1, odd},
    {"MinusOne", number_menu::print_parity, -1, odd},
    {"MinusSeven", number_menu::print_parity, -7, odd},
    {"MinusEight", number_menu::print_parity, -8, even},
    {"Least", number_menu::print_parity, -2147483648, even},
    {"Greatest", number_menu::print_parity, 2147483647, odd},
};
// The first argument becomes a prefix of the test's full name, as in Parity/Answer.IsExact/Zero,
// so the suites can share row names such as Zero. Within one suite a name must be unique.
INSTANTIATE_TEST_SUITE_P(Parity, Answer, testing::ValuesIn(parities), NameOfCase());

const std::string positive = "The number is positive.\n";
const std::string negative = "The number is negative.\n";
// Zero counts as positive; there is no third answer.
const AnswerCase signs[] = {
    {"Zero", number_menu::print_sign, 0, positive},
    {"One", number_menu::print_sign, 1, positive},
    {"MinusOne", number_menu::print_sign, -1, negative},
    {"MinusSeven", number_menu::print_sign, -7, negative},
    {"Least", number_menu::print_sign, -2147483648, negative},
    {"Greatest", number_menu::print_sign, 2147483647, positive},
};
INSTANTIATE_TEST_SUITE_P(Sign, Answer, testing::ValuesIn(signs), NameOfCase());

// No line end after the root.
AnswerCase root(std::string name, std::int32_t number, const std::string& shown) {
  return {std::move(name), number_menu::print_square_root, number, "The square root is " + shown};
}
// Six significant digits, with trailing zeros dropped: the root of 2147483647 is about
// 46340.99999, which rounds to 46341. The comparison with a stream below starts at zero, so the
// text for negative numbers is checked here.
const AnswerCase roots[] = {
    root("Sixteen", 16, "4"),     root("Two", 2, "1.41421"),
    root("Ten", 10, "3.16228"),   root("NinetyNine", 99, "9.94987"),
    root("Zero", 0, "0"),         root("Greatest", 2147483647, "46341"),
    root("MinusFour", -4, "nan"), root("Least", -2147483648, "nan"),
};
INSTANTIATE_TEST_SUITE_P(SquareRoot, Answer, testing::ValuesIn(roots), NameOfCase());

// The root is worked out in integers; a stream's default notation of the double root is the
// measure. Every number up to 2^17, the neighbours of every square, where the root is nearest a
// whole number, and a spread over the rest.
TEST(SquareRoot, IsAStreamsDefaultNotationOfTheRoot) {
  std::ostringstream ours;
  std::ostringstream stream;
  // ASSERT_EQ returns from this lambda, not from the test, so the loops go on after a mismatch and
  // each number that differs is reported.
  const auto expect_stream_notation = [&](std::int64_t number) {
    ours.str({});
    stream.str({});
    number_menu::print_square_root(ours, static_cast<std::int32_t>(number));
    stream << "The square root is " << std::sqrt(static_cast<double>(number));
    ASSERT_EQ(ours.str(), stream.str()) << number;
  };
  // The counters are 64 bits wide because both later loops step past this limit before they end:
  // 46341 squared is 2147488281, which would overflow 32 bits.
  constexpr std::int64_t greatest = std::numeric_limits<std::int32_t>::max();
  for (std::int64_t number = 0; number < (1 << 17); ++number) {
    expect_stream_notation(number);
  }
  for (std::int64_t whole = 2; whole * whole <= greatest; ++whole) {
    expect_stream_notation(whole * whole - 1);
    expect_stream_notation(whole * whole);
    expect_stream_notation(whole * whole + 1);
  }
  for (std::int64_t number = 1 << 17; number <= greatest; number += 9973) {
    expect_stream_notation(number);
  }
  // The steps of 9973 end at 2147477540, short of the greatest number, so it is checked by itself.
  expect_stream_notation(greatest);
}

// Negative numbers count the digits of their magnitude.
AnswerCase count(std::string name, std::int32_t number, int digits) {
  return {std::move(name), number_menu::print_digit_count, number,
          "The number contains " + std::to_string(digits) + " digits.\n"};
}
// Zero has one digit, though a loop that divides until nothing is left would count none. The least
// number's magnitude, 2147483648, does not fit in 32 signed bits, so negating it as it stands
// would overflow.
const AnswerCase digit_counts[] = {
    count("Zero", 0, 1),
    count("Nine", 9, 1),
    count("Ten", 10, 2),
    count("NinetyNine", 99, 2),
    count("Hundred", 100, 3),
    count("HundredNine", 109, 3),
    count("Greatest", 2147483647, 10),
    count("MinusOne", -1, 1),
    count("MinusTen", -10, 2),
    count("MinusHundredTwentyThree", -123, 3),
    count("Least", -2147483648, 10),
};
INSTANTIATE_TEST_SUITE_P(DigitCount, Answer, testing::ValuesIn(digit_counts), NameOfCase());

struct PositionCase {
  std::string name;
  std::int32_t number;
  int digits;  // offered in the prompt
  std::string position_input;
  std::string answer;   // after the prompt
  bool goes_on = true;  // false: the read could read no more, and the run is to stop
};

// Positions count from 1 at the leftmost digit: in 105, position 2 holds 0.
std::string digit(int position, int value) {
  return "The digit on position " + std::to_string(position) + " is " + std::to_string(value) +
         ".\n";
}
const std::string invalid_position = "Error: Invalid position.\n";

class DigitAtPosition : public testing::TestWithParam<PositionCase> {};
// The returned flag is what run_choice hands to run_passes, where false ends the run. An invalid
// position still returns true, and the exact output shows that the prompt is not repeated after
// it.
TEST_P(DigitAtPosition, AsksOnceThenAnswers) {
  const PositionCase& c = GetParam();
  std::istringstream in(c.position_input);
  std::ostringstream out;
  EXPECT_EQ(number_menu::print_digit_at_position(in, out, c.number), c.goes_on);
  EXPECT_EQ(out.str(), "Enter position from (1 to " + std::to_string(c.digits) + "): " + c.answer);
}
// A position that is no number, or lies one past either end of the 32-bit range, gets the same
// answer as one outside the number's digits. For negative numbers the sign takes no position.
const PositionCase positions[] = {
    {"First", 105, 3, "1", digit(1, 1)},
    {"Middle", 105, 3, "2", digit(2, 0)},
    {"Last", 105, 3, "3", digit(3, 5)},
    {"Zero", 105, 3, "0", invalid_position},
    {"PastTheLast", 105, 3, "4", invalid_position},
    {"Negative", 105, 3, "-1", invalid_position},
    {"OnlyDigitOfZero", 0, 1, "1", digit(1, 0)},
    {"OnlyDigitOfSeven", 7, 1, "1", digit(1, 7)},
    {"PastOnlyDigit", 7, 1, "2", invalid_position},
    {"FirstOfGreatest", 2147483647, 10, "1", digit(1, 2)},
    {"LastOfGreatest", 2147483647, 10, "10", digit(10, 7)},
    {"FirstOfNegative", -123, 3, "1", digit(1, 1)},
    {"MiddleOfNegative", -123, 3, "2", digit(2, 2)},
    {"LastOfNegative", -123, 3, "3", digit(3, 3)},
    {"PastLastOfNegative", -123, 3, "4", invalid_position},
    {"FirstOfLeast", -2147483648, 10, "1", digit(1, 2)},
    {"LastOfLeast", -2147483648, 10, "10", digit(10, 8)},
    {"Text", 105, 3, "x", invalid_position},
    {"AboveRange", 105, 3, "2147483648", invalid_position},
    {"BelowRange", 105, 3, "-2147483649", invalid_position},
    // Nothing more to read: no answer, as at the other prompts.
    {"NoInput", 105, 3, "", "", false},
    {"OnlyWhiteSpace", 105, 3, " \n ", "", false},
};
INSTANTIATE_TEST_SUITE_P(Positions, DigitAtPosition, testing::ValuesIn(positions), NameOfCase());

struct TableCase {
  std::string name;
  std::int32_t menu_choice;
  std::string expected;
};

class Table : public testing::TestWithParam<TableCase> {};
// The choice is passed as the menu numbers it, 6 or 7, just as run_choice passes it on.
TEST_P(Table, WritesTheWholeTable) {
  std::ostringstream out;
  number_menu::print_table(out, GetParam().menu_choice);
  EXPECT_EQ(out.str(), GetParam().expected);
}
const TableCase tables[] = {
    {"Addition", 6, expected_tables::addition_table},
    {"Multiplication", 7, expected_tables::multiplication_table},
};
INSTANTIATE_TEST_SUITE_P(Choices, Table, testing::ValuesIn(tables), NameOfCase());

}  // namespace
