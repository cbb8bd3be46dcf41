#pragma once

#include <chrono>
#include <ostream>

namespace number_menu {

struct KeyWait {
  bool output_written = true;  // false: the prompt, or the line end after the key, was lost
  int read_error = 0;          // the system's error number when the terminal could not be read
};

// The bytes of one key press on a terminal (an arrow, a function key, a letter in UTF-8) are sent
// together, so they arrive within this time of the first; what comes later is typing that follows.
constexpr std::chrono::milliseconds key_press_time{50};

// The wait for a key press at the end of the run. `out` is flushed before waiting.
KeyWait wait_for_key(std::ostream& out);

}  // namespace number_menu
