#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace number_menu {

enum class ReadStatus {
  value,    // a value was read and stored
  invalid,  // not a decimal integer, or out of range; the rest of the line was discarded
  stopped,  // nothing more can be read: the input ended or failed, or the prompt was not written
};

// Flushes `out` so the prompt is visible, then reads one decimal integer from `in`.
// `value` is written only when the read succeeds; the rest of the line stays in `in`.
// Once `out` has failed, nothing more is read: nobody sees the prompt the read would answer.
// Whether a stop was a failure is for the streams' owner to say (console.hpp).
ReadStatus read_integer(std::istream& in, std::ostream& out, std::int32_t& value);

}  // namespace number_menu
