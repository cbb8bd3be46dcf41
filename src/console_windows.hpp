#pragma once

// What the Windows console's reads and the end-of-run wait share: Ctrl+C and Ctrl+Break, which
// the console's control handler notes. Windows only.
#include <chrono>

namespace number_menu {

// A read from a console that Ctrl+C or Ctrl+Break cancels returns 0 bytes and no error, as the
// end of the input does, and a pause that it ends ends as after a key. The control handler that
// notes the event runs on a thread of its own, so the event may come this moment later; and the
// handler leaves the run this moment to see it, and end itself.
constexpr std::chrono::milliseconds control_event_moment{200};

// Whether Ctrl+C or Ctrl+Break has come, or comes within `moment`: the run's to end, then.
bool control_event_within(std::chrono::milliseconds moment);

}  // namespace number_menu
