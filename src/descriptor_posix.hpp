#pragma once

// What the console's reads and writes and the end-of-run wait share on POSIX descriptors.
#include <termios.h>

#include <csignal>
#include <ctime>

namespace number_menu {

enum class Direction { in, out };

// Whether a failed call's error says only that a non-blocking descriptor was not ready.
bool would_block(int error);

// What a wait for a descriptor came to: it is ready (a byte or the end is there, or room to
// write), the time ran out, or the error (EINTR: a signal came).
struct Readiness {
  bool ready = false;
  int error = 0;
};

// Waits until `descriptor` is ready, at most `timeout` (none: however long it takes), with the
// signal mask `mask` meanwhile (none: the mask as it is). pselect, not poll, since some systems'
// poll refuses terminals.
Readiness wait_for(int descriptor, Direction direction, const timespec* timeout,
                   const sigset_t* mask);

// Waits however long it takes, again after every signal: 0 when ready, else the error.
int wait_until_ready(int descriptor, Direction direction);

// What asking a descriptor for its terminal's settings says of it: only a terminal that has gone
// is a failure; any other refusal means there is no terminal to wait on.
enum class Terminal { present, absent, gone };
Terminal look_at_terminal(int descriptor, termios& settings);

// After a read of 0 bytes: 0 when it was the end of the input (a file's, a pipe's, Ctrl-D's),
// else EIO, for a terminal that has gone.
int error_after_end(int descriptor);

}  // namespace number_menu
