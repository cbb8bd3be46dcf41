#pragma once

#include <istream>
#include <ostream>

namespace number_menu {

enum class RunEnd {
  exit_chosen,    // the user picked Exit: the end-of-run wait follows
  end_of_input,   // the input ran out: the run ends at once
  output_failed,  // `out` could not be written: the run stopped at the first flush that failed
};

// The whole console dialogue, on any pair of streams. `out` is flushed before it returns.
RunEnd run_menu(std::istream& in, std::ostream& out);

}  // namespace number_menu
