// The one integer read: its outcomes, what it leaves in the input for the next read, and that
// neither depends on how the input arrives: cut anywhere, it reads as uncut.
#include "integer_read.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "case_table.hpp"

namespace {

using namespace std::string_literals;
using case_table::NameOfCase;
using case_table::operator<<;
using number_menu::ReadStatus;

constexpr std::int32_t untouched = 12345;

// What a refill meets at a given point of the input.
enum class Break {
  failure,  // every refill from there on fails, as after a read error
  ctrl_d,   // one refill gives the end of input, and the input then goes on, as on a terminal
};

// Hands out its input a few bytes per refill, as a pipe or a terminal may, with a break after
// `break_at` bytes. Counts the refills that gave the end of input.
class PieceBuffer : public std::streambuf {
 public:
  PieceBuffer(std::string input, std::vector<std::size_t> pieces, std::size_t break_at, Break kind)
      : input_(std::move(input)), pieces_(std::move(pieces)), break_at_(break_at), kind_(kind) {}

  int refills_at_the_end = 0;

 protected:
  // A buffer that has failed says that nothing more can come; one that only ended, as after
  // Ctrl-D, does not know.
  std::streamsize showmanyc() override {
    return broken_ && kind_ == Break::failure ? -1 : 0;
  }

  int_type underflow() override {
    const bool at_break = handed_ == break_at_ && !(kind_ == Break::ctrl_d && broken_);
    if (at_break || handed_ >= input_.size()) {
      broken_ = broken_ || at_break;
      ++refills_at_the_end;
      return traits_type::eof();
    }
    // Pieces stop at the break, so that it comes between two refills.
    const std::size_t available =
        handed_ < break_at_ ? std::min(input_.size(), break_at_) : input_.size();
    const std::size_t piece = std::min(pieces_[refills_++ % pieces_.size()], available - handed_);
    char* start = input_.data() + handed_;
    handed_ += piece;
    setg(start, start, start + piece);
    return traits_type::to_int_type(*start);
  }

 private:
  std::string input_;
  std::vector<std::size_t> pieces_;
  std::size_t break_at_;
  Break kind_;
  bool broken_ = false;
  std::size_t handed_ = 0;
  std::size_t refills_ = 0;
};

std::string rest_of(std::istream& in) {
  in.clear();
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ReadCase {
  std::string name;
  std::string input;
  ReadStatus status;
  std::int32_t value;  // `untouched` when the read must not store one
  std::string rest;    // what the next read meets
};

// One read of `in`: its outcome, the value stored, what it leaves, and nothing written.
void expect_read(std::istream& in, const ReadCase& c) {
  std::ostringstream out;
  std::int32_t value = untouched;
  EXPECT_EQ(number_menu::read_integer(in, out, value), c.status);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(rest_of(in), c.rest);
  EXPECT_EQ(out.str(), "");
}

class IntegerRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IntegerRead, GivesTheOutcomeAndLeavesTheRest) {
  std::istringstream in(GetParam().input);
  expect_read(in, GetParam());
}

// Every read until the end, on buffers that cut the input at every place, that fail partway and
// that end once partway: the same outcomes, values, state bits, leftovers and refills at the end
// as the input handed out whole up to the same break.
TEST_P(IntegerRead, ReadsTheSameHoweverTheInputIsCut) {
  const std::string& input = GetParam().input;
  const std::vector<std::vector<std::size_t>> cuts = {{1}, {2}, {3}, {1, 3, 2}};
  for (const std::vector<std::size_t>& pieces : cuts) {
    for (std::size_t break_at = 0; break_at <= input.size() * 2 + 1; ++break_at) {
      const Break kind = break_at % 2 == 0 ? Break::failure : Break::ctrl_d;
      SCOPED_TRACE("pieces of " + std::to_string(pieces.front()) + ", " +
                   (kind == Break::failure ? "refills fail" : "Ctrl-D") + " after " +
                   std::to_string(break_at / 2) + " bytes");
      PieceBuffer cut_buffer(input, pieces, break_at / 2, kind);
      PieceBuffer whole_buffer(input, {8192}, break_at / 2, kind);
      std::istream cut(&cut_buffer);
      std::istream whole(&whole_buffer);
      std::ostringstream out;
      for (int read = 0; read < 8; ++read) {
        std::int32_t cut_value = untouched;
        std::int32_t whole_value = untouched;
        const ReadStatus status = number_menu::read_integer(cut, out, cut_value);
        ASSERT_EQ(status, number_menu::read_integer(whole, out, whole_value)) << "read " << read;
        ASSERT_EQ(cut_value, whole_value) << "read " << read;
        ASSERT_EQ(cut.rdstate(), whole.rdstate()) << "read " << read;
        ASSERT_EQ(cut_buffer.refills_at_the_end, whole_buffer.refills_at_the_end)
            << "read " << read;
      }
      EXPECT_EQ(rest_of(cut), rest_of(whole));
    }
  }
}

const ReadCase values[] = {
    {"Plain", "42", ReadStatus::value, 42, ""},
    {"RestOfLineStays", "42 1 2\n3", ReadStatus::value, 42, " 1 2\n3"},
    {"LeadingWhiteSpaceAndLineEnds", " \n\t\v\f\r-7\n", ReadStatus::value, -7, "\n"},
    {"PlusSign", "+6", ReadStatus::value, 6, ""},
    {"Least", "-2147483648", ReadStatus::value, -2147483648, ""},
    {"Greatest", "2147483647", ReadStatus::value, 2147483647, ""},
    {"StopsAtText", "12abc", ReadStatus::value, 12, "abc"},
    {"StopsAtDecimalPoint", "1.5", ReadStatus::value, 1, ".5"},
    {"StopsAtHexMark", "0x5", ReadStatus::value, 0, "x5"},
    {"MinusZero", "-0", ReadStatus::value, 0, ""},
    {"ManyLeadingZeros", std::string(30, '0') + "42 1", ReadStatus::value, 42, " 1"},
    {"LeadingZerosOfTheLeast", "-0002147483648", ReadStatus::value, -2147483648, ""},
};
INSTANTIATE_TEST_SUITE_P(Value, IntegerRead, testing::ValuesIn(values), NameOfCase());

// An invalid read takes the rest of its line with it, so the next read starts afresh.
const ReadCase invalid_reads[] = {
    {"Text", "abc def\nnext", ReadStatus::invalid, untouched, "next"},
    {"AboveRange", "2147483648 1\n2", ReadStatus::invalid, untouched, "2"},
    {"PlusLeast", "+2147483648\n2", ReadStatus::invalid, untouched, "2"},
    {"BelowRange", "-2147483649\n", ReadStatus::invalid, untouched, ""},
    {"WrapsSixtyFourBitsToFive", "18446744073709551621\n2", ReadStatus::invalid, untouched, "2"},
    {"FarAboveSixtyFourBits", std::string(25, '9') + " 1\n2", ReadStatus::invalid, untouched, "2"},
    {"LoneSign", "-\n5", ReadStatus::invalid, untouched, "5"},
    {"TwoSigns", "+-5\n6", ReadStatus::invalid, untouched, "6"},
    {"NulIsNoSpace", "\0"s + "5\n6", ReadStatus::invalid, untouched, "6"},
    {"HighByteIsNoSpace",
     "\xa0"
     "5\n6",
     ReadStatus::invalid, untouched, "6"},
    {"TextWithoutLineEnd", "junk", ReadStatus::invalid, untouched, ""},
};
INSTANTIATE_TEST_SUITE_P(Invalid, IntegerRead, testing::ValuesIn(invalid_reads), NameOfCase());

const ReadCase ends[] = {
    {"Empty", "", ReadStatus::stopped, untouched, ""},
    {"OnlyWhiteSpace", " \n\t\n ", ReadStatus::stopped, untouched, ""},
};
INSTANTIATE_TEST_SUITE_P(EndOfInput, IntegerRead, testing::ValuesIn(ends), NameOfCase());

class FailingInput : public testing::TestWithParam<ReadCase> {};

// The input fails after the text: what it cut short is no number, as the next byte might have
// been a digit or the line's end, and nothing is answered.
TEST_P(FailingInput, AnswersNothingThatTheFailureCut) {
  const ReadCase& c = GetParam();
  PieceBuffer buffer(c.input, {8192}, c.input.size(), Break::failure);
  std::istream in(&buffer);
  expect_read(in, c);
}

const ReadCase failures_after[] = {
    {"Nothing", "", ReadStatus::stopped, untouched, ""},
    {"WhiteSpace", " \n ", ReadStatus::stopped, untouched, ""},
    {"InsideANumber", "12", ReadStatus::stopped, untouched, ""},
    {"InsideASign", "-", ReadStatus::stopped, untouched, ""},
    {"InsideJunk", "abc", ReadStatus::stopped, untouched, ""},
    {"AfterANumberAndABlank", "12 ", ReadStatus::value, 12, " "},
    {"AfterALineOfJunk", "abc\nx", ReadStatus::invalid, untouched, "x"},
};
INSTANTIATE_TEST_SUITE_P(Failure, FailingInput, testing::ValuesIn(failures_after), NameOfCase());

TEST(IntegerRead, ReadsNothingOnceTheOutputHasFailed) {
  std::istringstream in("42 1");
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  std::int32_t value = untouched;
  EXPECT_EQ(number_menu::read_integer(in, out, value), ReadStatus::stopped);
  EXPECT_EQ(value, untouched);
  EXPECT_EQ(in.tellg(), 0);
}

}  // namespace
