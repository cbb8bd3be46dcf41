#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace number_menu {

enum class ReadStatus {
  value,          // a value was read and stored
  invalid,        // not a decimal integer, or out of range; the rest of the line was discarded
  end_of_input,   // only white space was left before the end of input
  output_failed,  // the prompt could not be written, so nothing was read
};

// Flushes `out` so the prompt is visible, then reads one decimal integer from `in`.
// `value` is written only when the read succeeds; the rest of the line stays in `in`.
// Once `out` has failed, nothing more is read: nobody sees the prompt the read would answer.
ReadStatus read_integer(std::istream& in, std::ostream& out, std::int32_t& value);

}  // namespace number_menu
