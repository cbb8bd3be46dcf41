#include "integer_read.hpp"

#include <algorithm>
#include <limits>
#include <streambuf>

#include "text_output.hpp"

namespace number_menu {

namespace {

using traits = std::streambuf::traits_type;

constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// A number's magnitude stops growing just past the range, so however many digits follow it stays
// out of range, and no digit needs to be kept.
constexpr std::int64_t past_the_range = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;

// Whether the input cannot give another byte: a buffer says so (in_avail of -1) once it has
// failed. An input that only ended may go on, as a terminal does after Ctrl-D.
bool has_failed(std::istream& in) {
  return in.rdbuf()->in_avail() == -1;
}

}  // namespace

ReadStatus read_integer(std::istream& in, std::ostream& out, std::int32_t& value) {
  if (!flush_text(out)) {
    return ReadStatus::stopped;
  }
  // An input that has ended stays ended: a terminal is not asked again after its Ctrl-D.
  if (!in.good()) {
    return ReadStatus::stopped;
  }
  in >> std::ws;
  if (traits::eq_int_type(in.peek(), traits::eof())) {
    return ReadStatus::stopped;
  }
  std::streambuf& from = *in.rdbuf();
  int c = from.sgetc();
  const bool negative = c == '-';
  if (c == '-' || c == '+') {
    c = from.snextc();
  }
  bool any_digit = false;
  std::int64_t magnitude = 0;
  for (; is_digit(c); c = from.snextc()) {
    any_digit = true;
    magnitude = std::min(magnitude * 10 + (c - '0'), past_the_range);
  }
  if (traits::eq_int_type(c, traits::eof())) {
    in.setstate(std::ios::eofbit);
    // The bytes before a failure are no number: the next one might have been a digit.
    if (has_failed(in)) {
      return ReadStatus::stopped;
    }
  }
  const std::int64_t read_value = negative ? -magnitude : magnitude;
  if (any_digit && read_value >= std::numeric_limits<std::int32_t>::min() &&
      read_value <= std::numeric_limits<std::int32_t>::max()) {
    value = static_cast<std::int32_t>(read_value);
    return ReadStatus::value;
  }
  // A failed read stores nothing, and the rest of the line goes with it, so the next read starts
  // afresh; unless the input failed within that line, when nothing is answered.
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return has_failed(in) ? ReadStatus::stopped : ReadStatus::invalid;
}

}  // namespace number_menu
