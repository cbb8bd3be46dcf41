#pragma once

#include <ostream>

namespace number_menu {

struct KeyWait {
  bool output_written = true;  // false: the prompt, or the line end after the key, was lost
  int read_error = 0;          // the system's error number when the terminal could not be read
};

// The wait for a key press at the end of the run. `out` is flushed before waiting.
KeyWait wait_for_key(std::ostream& out);

}  // namespace number_menu
