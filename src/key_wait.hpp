#pragma once

#include <ostream>

namespace number_menu {

// The wait for a key press at the end of the run. `out` is flushed before waiting.
void wait_for_key(std::ostream& out);

}  // namespace number_menu
