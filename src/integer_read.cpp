#include "integer_read.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <streambuf>
#include <string_view>

#include "text_output.hpp"

namespace number_menu {

namespace {

using traits = std::streambuf::traits_type;

// The classic locale's white space: NUL and the bytes from 0x80 are not.
constexpr bool is_space(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

bool is_end(int c) {
  return traits::eq_int_type(c, traits::eof());
}

struct Magnitude {
  bool any_digit = false;
  bool out_of_range = false;  // too many digits for 64 bits, let alone 32
  std::uint64_t value = 0;
};

// 2147483648 fits only with its minus sign.
constexpr std::uint64_t limit(bool negative) {
  return negative ? std::uint64_t{1} << 31U : (std::uint64_t{1} << 31U) - 1;
}

// Consumes every digit from `c` on, byte by byte across refills, and leaves in `c` the byte after
// them. Leading zeros add nothing; past 19 significant digits the value is out of range, but
// every digit is still consumed.
Magnitude read_digits(std::streambuf& buffer, int& c) {
  Magnitude magnitude;
  for (; c == '0'; c = buffer.snextc()) {
    magnitude.any_digit = true;
  }
  std::array<char, 19> digits{};
  std::size_t count = 0;
  for (; is_digit(c); c = buffer.snextc()) {
    magnitude.any_digit = true;
    if (count < digits.size()) {
      digits.at(count++) = static_cast<char>(c);
    } else {
      magnitude.out_of_range = true;
    }
  }
  if (count > 0) {
    std::from_chars(digits.data(), digits.data() + count, magnitude.value);
  }
  return magnitude;
}

// A failed read takes the rest of its line with it, so the next read starts afresh. Like the
// formatted read before it, this asks the buffer again after an end of input: a terminal may have
// more after a Ctrl-D.
void drop_line(std::istream& in) {
  in.clear();
  std::streambuf& buffer = *in.rdbuf();
  int c = buffer.sgetc();
  while (!is_end(c) && c != '\n') {
    c = buffer.snextc();
  }
  if (is_end(c)) {
    in.setstate(std::ios::eofbit);
  } else {
    buffer.sbumpc();
  }
}

// Stores the value read if it is one; a failed read drops the rest of its line.
ReadStatus finish(std::istream& in, bool negative, const Magnitude& magnitude,
                  std::int32_t& value) {
  if (!magnitude.any_digit || magnitude.out_of_range || magnitude.value > limit(negative)) {
    drop_line(in);
    return ReadStatus::invalid;
  }
  const auto signed_magnitude = static_cast<std::int64_t>(magnitude.value);
  value = static_cast<std::int32_t>(negative ? -signed_magnitude : signed_magnitude);
  return ReadStatus::value;
}

}  // namespace

// Reads as `in >> std::ws >> value` did, byte for byte and state bit for state bit, without the
// sentries and locale facets that cost more than the dialogue's own work.
ReadStatus read_integer(std::istream& in, std::ostream& out, std::int32_t& value) {
  if (!flush_text(out)) {
    return ReadStatus::stopped;
  }
  // An input that has ended stays ended: a terminal is not asked again after its Ctrl-D.
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return ReadStatus::stopped;
  }
  std::streambuf& buffer = *in.rdbuf();
  int c = buffer.sgetc();
  while (is_space(c)) {
    c = buffer.snextc();
  }
  if (is_end(c)) {
    in.setstate(std::ios::eofbit | std::ios::failbit);
    return ReadStatus::stopped;
  }

  const bool negative = c == '-';
  if (negative || c == '+') {
    c = buffer.snextc();
  }
  const Magnitude magnitude = read_digits(buffer, c);
  if (is_end(c)) {
    in.setstate(std::ios::eofbit);
  }
  return finish(in, negative, magnitude, value);
}

}  // namespace number_menu
