#include "integer_read.hpp"

#include <array>
#include <charconv>
#include <streambuf>
#include <string_view>

#include "buffer_areas.hpp"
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

// Consumes every digit from `c` on, and leaves in `c` the byte after them.
Magnitude read_digits(std::streambuf& buffer, int& c) {
  // Most numbers lie whole in what has been read ahead: parsed where they are. from_chars stops
  // at the first byte that is not a digit, and on overflow still passes every digit.
  const std::string_view ahead = BufferAreas::ahead(buffer);
  const char* const ahead_end = ahead.data() + ahead.size();
  Magnitude magnitude;
  const auto parsed = std::from_chars(ahead.data(), ahead_end, magnitude.value);
  if (parsed.ptr != ahead_end) {
    const auto count = static_cast<std::size_t>(parsed.ptr - ahead.data());
    magnitude.any_digit = count > 0;
    magnitude.out_of_range = parsed.ec == std::errc::result_out_of_range;
    BufferAreas::take(buffer, count);
    c = traits::to_int_type(*parsed.ptr);
    return magnitude;
  }
  // A number cut by a refill, byte by byte. Leading zeros add nothing; past 19 significant
  // digits the value is out of range, but every digit is still consumed.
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

}  // namespace

// Reads as `in >> std::ws >> value` did, byte for byte and state bit for state bit, without the
// sentries and locale facets that cost more than the dialogue's own work.
ReadStatus read_integer(std::istream& in, std::ostream& out, std::int32_t& value) {
  if (!flush_text(out)) {
    return ReadStatus::output_failed;
  }
  // An input that has ended stays ended: a terminal is not asked again after its Ctrl-D.
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return ReadStatus::end_of_input;
  }
  std::streambuf& buffer = *in.rdbuf();
  int c = buffer.sgetc();
  while (is_space(c)) {
    c = buffer.snextc();
  }
  if (is_end(c)) {
    in.setstate(std::ios::eofbit | std::ios::failbit);
    return ReadStatus::end_of_input;
  }

  const bool negative = c == '-';
  if (negative || c == '+') {
    c = buffer.snextc();
  }
  const Magnitude magnitude = read_digits(buffer, c);
  if (is_end(c)) {
    in.setstate(std::ios::eofbit);
  }
  // 2147483648 fits only with its minus sign.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31U : (std::uint64_t{1} << 31U) - 1;
  if (!magnitude.any_digit || magnitude.out_of_range || magnitude.value > limit) {
    drop_line(in);
    return ReadStatus::invalid;
  }
  const auto signed_magnitude = static_cast<std::int64_t>(magnitude.value);
  value = static_cast<std::int32_t>(negative ? -signed_magnitude : signed_magnitude);
  return ReadStatus::value;
}

}  // namespace number_menu
