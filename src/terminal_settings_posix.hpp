#pragma once

// The terminal's settings during the end-of-run wait, on standard input: the ones found, to be
// put back on every way out; the key settings, set only while the program's process group has the
// terminal; and the person's changes made while the program was stopped. POSIX only.
#include <termios.h>

namespace number_menu {

bool same_settings(const termios& a, const termios& b);

// Whether the program is a job in the background of its terminal, which it must then leave to the
// shell. A terminal that is not the controlling one has no jobs, and one that has gone says no
// more. Safe in a signal handler.
bool in_background();

// Keeps the terminal's settings, to put back: 0, or the error (ENOTTY: not a terminal).
int save_settings();

// Sets the key settings, derived from the saved ones, and reads back in `applied` what the
// terminal took: 0, or the error (EINTR: a signal came, the stop for setting it from the
// background, say).
int set_key_settings(termios& applied);

// After a continue in the foreground, the terminal's settings are the person's or the shell's,
// changed while the program was stopped, unless they are still the wait's own (`applied`): those
// are the ones to put back. In the background they are the shell's, and none of the person's.
void keep_settings_of_the_stop(const termios& applied);

// Puts the saved settings back, in the foreground only: in the background the terminal is the
// shell's. Nothing else to try if this fails: the terminal has gone, or is the shell's. Safe in a
// signal handler.
void put_back_settings();

// The process group has lost the terminal without being stopped (its shell took it back): the
// saved settings go back from the background, but only while the terminal still has the wait's
// own, which the shell has then not replaced.
void put_back_from_the_background(const termios& applied);

}  // namespace number_menu
