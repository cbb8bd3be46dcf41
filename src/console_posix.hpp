#pragma once

// What the console's reads and the end-of-run wait share on POSIX (console_posix.cpp): the one
// rule for "not a terminal", and the one wait for a descriptor's readiness.
#include <termios.h>

#include <csignal>
#include <ctime>

namespace number_menu {

// What a descriptor is to a program that would wait on its terminal.
struct TerminalLook {
  enum class Is {
    terminal,  // its settings in `settings`
    gone,      // a terminal that has gone (hung up), which is a failure: its error in `error`
    none,      // anything else, which has no terminal to wait on
  };
  Is is = Is::none;
  int error = 0;
  termios settings{};
};
TerminalLook look_at_terminal(int descriptor);

// After a read of 0 bytes, or a refusal to set it: the error of a terminal that has gone, else 0.
int hang_up_error(int descriptor);

// Whether a failed call's error says only that a non-blocking descriptor was not ready.
bool would_block(int error);

// How a wait for a descriptor ended; `failed` with the system's error.
struct Readiness {
  enum class Is { ready, timed_out, interrupted, failed };
  Is is;
  int error = 0;
};

// Waits until `descriptor` is ready to read, or to write, at most `timeout` (none: however long
// it takes), with the signal mask `mask` meanwhile (none: the mask as it is). pselect, not poll,
// since some systems' poll refuses terminals; the standard descriptors are far below FD_SETSIZE.
Readiness wait_for(int descriptor, bool to_write, const timespec* timeout, const sigset_t* mask);

}  // namespace number_menu
