#include "integer_read.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <limits>
#include <streambuf>
#include <system_error>

#include "text_output.hpp"

namespace number_menu {

namespace {

using traits = std::streambuf::traits_type;

constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// A number's sign and digits, taken as the formatted read takes them, into a buffer of their own:
// the formatted read of some C++ libraries (libc++'s) keeps every digit in memory before it
// converts them, so a line of a million digits would take megabytes. Leading zeros add nothing,
// and digits past the longest number in range are consumed and dropped: it is out of range then.
class Token {
 public:
  explicit Token(std::istream& in) {
    std::streambuf& from = *in.rdbuf();
    int c = from.sgetc();
    if (c == '-') {
      keep(c);
    }
    if (c == '-' || c == '+') {
      c = from.snextc();
    }
    if (c == '0') {
      keep(c);
      while (c == '0') {
        c = from.snextc();
      }
    }
    for (; is_digit(c); c = from.snextc()) {
      keep(c);
    }
    if (traits::eq_int_type(c, traits::eof())) {
      in.setstate(std::ios::eofbit);
    }
  }

  // The value, when the token is one in range.
  bool convert(std::int32_t& value) const {
    if (too_long_) {
      return false;
    }
    const char* const end = text_.data() + size_;
    const std::from_chars_result result = std::from_chars(text_.data(), end, value);
    return result.ec == std::errc{} && result.ptr == end;
  }

 private:
  void keep(int c) {
    if (size_ < text_.size()) {
      text_.at(size_++) = traits::to_char_type(c);
    } else {
      too_long_ = true;
    }
  }

  // A minus sign, a zero, the ten digits of the longest number in range, and one more.
  std::array<char, 13> text_{};
  std::size_t size_ = 0;
  bool too_long_ = false;
};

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
  if (in.peek() == traits::eof()) {
    return ReadStatus::stopped;
  }
  // A failed read stores nothing.
  std::int32_t read_value = 0;
  if (Token(in).convert(read_value)) {
    value = read_value;
    return ReadStatus::value;
  }
  // The rest of the line goes with it, so the next read starts afresh.
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return ReadStatus::invalid;
}

}  // namespace number_menu
