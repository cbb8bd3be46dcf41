#include "integer_read.hpp"

#include <limits>

#include "text_output.hpp"

namespace number_menu {

ReadStatus read_integer(std::istream& in, std::ostream& out, std::int32_t& value) {
  if (!flush_text(out)) {
    return ReadStatus::stopped;
  }
  // An input that has ended stays ended: a terminal is not asked again after its Ctrl-D.
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return ReadStatus::stopped;
  }
  in >> std::ws;
  if (in.peek() == std::istream::traits_type::eof()) {
    return ReadStatus::stopped;
  }
  // A failed read stores nothing; the extraction's own result may be a range's end.
  std::int32_t read_value = 0;
  if (in >> read_value) {
    value = read_value;
    return ReadStatus::value;
  }
  // The rest of the line goes with it, so the next read starts afresh.
  in.clear();
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return ReadStatus::invalid;
}

}  // namespace number_menu
