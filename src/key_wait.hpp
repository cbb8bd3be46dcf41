#pragma once

#include <chrono>
#include <ostream>

#include "failure.hpp"

namespace number_menu {

// The bytes of one key press on a terminal (an arrow, a function key, a letter in UTF-8) are sent
// together, so they arrive within this time of the first; what comes later is typing that follows.
constexpr std::chrono::milliseconds key_press_time{50};

// The wait for a key press at the end of the run, on the terminal of `input`. `out` is flushed
// before waiting; what could not be written is the stream's failure. Returns what else failed: the
// terminal could not be read (a hang-up's included) or set.
Failure wait_for_key(int input, std::ostream& out);

}  // namespace number_menu
