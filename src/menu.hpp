#pragma once

#include <istream>
#include <ostream>

namespace number_menu {

enum class RunEnd {
  exit_chosen,  // the user picked Exit: the end-of-run wait follows
  stopped,      // a read could read no more (integer_read.hpp): the run ends at once
};

// The whole console dialogue, on any pair of streams. `out` is flushed before it returns; whether
// everything went out is the stream's state.
RunEnd run_menu(std::istream& in, std::ostream& out);

}  // namespace number_menu
