#pragma once

// What the Windows console decides, apart from the console itself, so that a test can drive each
// decision without one. Windows only.
#include <chrono>

namespace number_menu {

// A read from a console that Ctrl+C or Ctrl+Break cancels returns 0 bytes and no error, as the
// end of the input does. The control handler that notes the event runs on a thread of its own, so
// a read of 0 bytes from a console is an interruption when an event comes within this moment.
constexpr std::chrono::milliseconds control_event_moment{200};

// Whether a read of 0 bytes was an interruption: only one from a console can be, and only when
// `event_within` (which waits at most the time it is given for a control event) says one came.
bool read_was_interrupted(bool from_console, bool (*event_within)(std::chrono::milliseconds));

// Whether Ctrl+C or Ctrl+Break has come since the program began reading a console.
bool control_event_came();

// Whether the program, before it ends, waits for a key so that its last words can be read: only
// where it is alone on its console (started from Explorer, whose window closes with it), and
// only where the pause after choice 8 did not run and Ctrl+C did not end it.
bool keeps_window_open(unsigned long processes_on_console, bool pause_ran, bool interrupted);

}  // namespace number_menu
