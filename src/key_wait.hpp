#pragma once

#include <chrono>

#include "failure.hpp"

namespace number_menu {

// The bytes of one key press on a terminal (an arrow, a function key, a letter in UTF-8) are sent
// together, so they arrive within this time of the first; what comes later is typing that follows.
constexpr std::chrono::milliseconds key_press_time{50};

// How often the wait looks whether its process group still has the terminal, which a shell takes
// back, without a signal, when the job's first process dies.
constexpr std::chrono::seconds foreground_look{1};

// The wait for a key press at the end of the run, on the terminal of `input`, its prompt and the
// line end after the key written to `output`. What fails, the terminal that could not be read (a
// hang-up's included) or set, or the output that could not be written, is noted in `record` as it
// happens. Where a signal ends the wait, the program ends by it, the terminal put back first.
void wait_for_key(int input, int output, FailureRecord& record);

// Before the program ends any way but through the wait after choice 8 (`pause_ran`): where its
// window closes with it (a Windows console of its own, opened from Explorer), it waits for a key
// too, so that its last words can be read. Not after Ctrl+C, which asked it to end; true where
// Ctrl+C or Ctrl+Break ends this wait. Nothing on POSIX, whose terminals outlive their programs.
bool keep_last_words_on_screen(bool pause_ran, Failed failed);

}  // namespace number_menu
