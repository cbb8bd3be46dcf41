#pragma once

// The terminal's settings during the end-of-run wait: the ones found, to be put back on every way
// out; the key settings, set only while the program's process group has the terminal; and the
// person's changes made while the program was stopped. POSIX only.
#include <termios.h>

#include "descriptor_posix.hpp"

namespace number_menu {

bool same_settings(const termios& a, const termios& b);

// Keeps the settings of the terminal on `descriptor`, to put back; the wait's calls below all
// act on that terminal. What the look found: only a terminal present was kept.
Terminal save_settings(int descriptor);

// Whether the program is a job in the background of its terminal, which it must then leave to the
// shell. A terminal that is not the controlling one has no jobs, and one that has gone says no
// more. Safe in a signal handler.
bool in_background();

// Sets the key settings, derived from the saved ones, and keeps what the terminal took as the
// wait's own: 0, or the error (EINTR: a signal came, the stop for setting it from the background,
// say).
int set_key_settings();

// After a continue in the foreground, the terminal's settings are the person's or the shell's,
// changed while the program was stopped, unless they are still the wait's own: those are the ones
// to put back. In the background they are the shell's, and none of the person's.
void keep_settings_of_the_stop();

// The one put-back, for every way out: from the foreground the saved settings; from the
// background (the shell took the terminal back) only while the terminal still has the wait's own,
// which the shell has then not replaced. Nothing else to try if this fails: the terminal has gone,
// or is the shell's. Safe in a signal handler.
void put_back_settings();

}  // namespace number_menu
