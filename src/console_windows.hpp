#pragma once

// What the Windows console's reads and the end-of-run wait share: Ctrl+C and Ctrl+Break, which
// the console's control handler notes. Windows only.
#include <chrono>

namespace number_menu {

// A read from a console that Ctrl+C or Ctrl+Break cancels returns 0 bytes and no error, as the
// end of the input does. The control handler that notes the event runs on a thread of its own, so
// a read of 0 bytes from a console is an interruption when an event comes within this moment.
constexpr std::chrono::milliseconds control_event_moment{200};

// STATUS_CONTROL_C_EXIT, as a program ended by Ctrl+C or Ctrl+Break exits.
constexpr unsigned int interrupted_status = 0xC000013AU;

// Whether Ctrl+C or Ctrl+Break has come since the program began reading a console.
bool control_event_came();

// Whether it has come, or comes within the moment its handler may take: what decides both a
// console read of 0 bytes and the end of the pause, whose cmd.exe Ctrl+C ends as well.
bool control_event_in_the_moment();

}  // namespace number_menu
