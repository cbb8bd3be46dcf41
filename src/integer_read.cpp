#include "integer_read.hpp"

#include <limits>

namespace number_menu {

ReadStatus read_integer(std::istream& in, std::ostream& out, std::int32_t& value) {
  if (!out.flush()) {
    return ReadStatus::output_failed;
  }
  in >> std::ws;
  if (in.peek() == std::istream::traits_type::eof()) {
    return ReadStatus::end_of_input;
  }
  std::int32_t read_value = 0;
  if (in >> read_value) {
    value = read_value;
    return ReadStatus::value;
  }
  // A failed extraction leaves the stream failed; without clearing it every later read would
  // fail at once and the dialogue would spin.
  in.clear();
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return ReadStatus::invalid;
}

}  // namespace number_menu
