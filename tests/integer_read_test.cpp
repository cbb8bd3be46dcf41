// The one integer read: its outcomes, and what it leaves in the input for the next read.
#include "integer_read.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include "case_table.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;
using number_menu::ReadStatus;

constexpr std::int32_t untouched = 12345;

struct ReadCase {
  std::string name;
  std::string input;
  ReadStatus status;
  std::int32_t value;  // `untouched` when the read must not store one
  std::string rest;    // what the next read meets
};

class IntegerRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IntegerRead, GivesTheOutcomeAndLeavesTheRest) {
  const ReadCase& c = GetParam();
  std::istringstream in(c.input);
  std::ostringstream out;
  std::int32_t value = untouched;
  EXPECT_EQ(number_menu::read_integer(in, out, value), c.status);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            c.rest);
  EXPECT_EQ(out.str(), "");
}

const ReadCase values[] = {
    {"Plain", "42", ReadStatus::value, 42, ""},
    {"RestOfLineStays", "42 1 2\n3", ReadStatus::value, 42, " 1 2\n3"},
    {"LeadingWhiteSpaceAndLineEnds", " \n\t-7\n", ReadStatus::value, -7, "\n"},
    {"PlusSign", "+6", ReadStatus::value, 6, ""},
    {"Least", "-2147483648", ReadStatus::value, -2147483648, ""},
    {"Greatest", "2147483647", ReadStatus::value, 2147483647, ""},
    {"StopsAtText", "12abc", ReadStatus::value, 12, "abc"},
    {"StopsAtDecimalPoint", "1.5", ReadStatus::value, 1, ".5"},
    {"MinusZero", "-0", ReadStatus::value, 0, ""},
};
INSTANTIATE_TEST_SUITE_P(Value, IntegerRead, testing::ValuesIn(values), NameOfCase());

// An invalid read takes the rest of its line with it, so the next read starts afresh.
const ReadCase invalid_reads[] = {
    {"Text", "abc def\nnext", ReadStatus::invalid, untouched, "next"},
    {"AboveRange", "2147483648 1\n2", ReadStatus::invalid, untouched, "2"},
    {"BelowRange", "-2147483649\n", ReadStatus::invalid, untouched, ""},
    {"LoneSign", "-\n5", ReadStatus::invalid, untouched, "5"},
    {"TextWithoutLineEnd", "junk", ReadStatus::invalid, untouched, ""},
};
INSTANTIATE_TEST_SUITE_P(Invalid, IntegerRead, testing::ValuesIn(invalid_reads), NameOfCase());

const ReadCase ends[] = {
    {"Empty", "", ReadStatus::end_of_input, untouched, ""},
    {"OnlyWhiteSpace", " \n\t\n ", ReadStatus::end_of_input, untouched, ""},
};
INSTANTIATE_TEST_SUITE_P(EndOfInput, IntegerRead, testing::ValuesIn(ends), NameOfCase());

TEST(IntegerRead, ReadsNothingOnceTheOutputHasFailed) {
  std::istringstream in("42 1");
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  std::int32_t value = untouched;
  EXPECT_EQ(number_menu::read_integer(in, out, value), ReadStatus::output_failed);
  EXPECT_EQ(value, untouched);
  EXPECT_EQ(in.tellg(), 0);
}

}  // namespace
