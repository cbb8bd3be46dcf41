// The end-of-run wait on a POSIX terminal: one key press, not echoed, and the terminal's settings
// put back on every way out, a signal's included, and set again after every stop. The terminal is
// set only while the program's process group has it: in the background it is the shell's.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string_view>

#include "descriptor_posix.hpp"
#include "key_wait.hpp"
#include "signal_guard_posix.hpp"
#include "terminal_settings_posix.hpp"
#include "text_output.hpp"

namespace number_menu {

namespace {

// How often the wait for a key looks whether its process group still has the terminal: a shell
// takes it back, without a signal, when the job's first process dies.
constexpr std::chrono::seconds foreground_check{1};

timespec timespec_of(std::chrono::nanoseconds time) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
  // Both fields' widths differ between systems (a 32-bit time_t, a 32-bit long).
  timespec converted{};
  converted.tv_sec = static_cast<std::time_t>(seconds.count());
  converted.tv_nsec = static_cast<long>((time - seconds).count());
  return converted;
}

// Waits until standard input has a byte or its end, at most `timeout`, with the signal mask
// `mask` meanwhile.
Readiness wait_for_input(const timespec& timeout, const sigset_t& mask) {
  return wait_for(STDIN_FILENO, Direction::in, &timeout, &mask);
}

// What waiting for the first byte of a key press came to. Not over: a signal came, or the process
// group lost the terminal, and the wait begins again.
struct FirstByte {
  bool over = false;  // by a key, by the end of the input, or by an error
  bool key = false;
  int error = 0;  // the terminal cannot be read, a hang-up's included
};

FirstByte read_first_byte(const sigset_t& waiting_mask, const termios& applied) {
  const timespec check = timespec_of(foreground_check);
  for (;;) {
    const Readiness readiness = wait_for_input(check, waiting_mask);
    if (readiness.error != 0) {
      return {readiness.error != EINTR, false, readiness.error == EINTR ? 0 : readiness.error};
    }
    if (!readiness.ready) {
      if (in_background()) {
        put_back_from_the_background(applied);
        return {};
      }
      continue;
    }
    char byte = 0;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) {
      return {true, true, 0};
    }
    if (got == 0) {
      return {true, false, error_after_end(STDIN_FILENO)};
    }
    const int error = errno;
    if (error == EINTR) {
      return {};
    }
    // A terminal left non-blocking reports a byte that another reader took first.
    if (!would_block(error)) {
      return {true, false, error};
    }
  }
}

// Reads and drops the rest of the key press, so none of it reaches the next reader. A signal
// ends it early: the key has been pressed.
void drop_rest_of_key_press(const sigset_t& waiting_mask) {
  using clock = std::chrono::steady_clock;
  const clock::time_point end = clock::now() + key_press_time;
  std::array<char, 64> bytes{};
  for (clock::duration left = key_press_time; left.count() > 0; left = end - clock::now()) {
    if (!wait_for_input(timespec_of(left), waiting_mask).ready) {
      return;
    }
    const ssize_t got = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (got == 0 || (got < 0 && !would_block(errno))) {
      return;
    }
  }
}

// In the background the terminal stops a job that sets it, until fg: the wait takes that stop
// itself. False where nothing stops the program (an orphaned process group, SIGTTOU ignored): the
// terminal is not its own to read.
bool stop_until_foreground(const SignalGuard& guard, const termios& applied) {
  static_cast<void>(raise(SIGTTOU));
  if (!guard.continued_since_asked()) {
    return false;
  }
  keep_settings_of_the_stop(applied);
  return true;
}

// The wait's prompt: written when it is due, first and after every stop, and then ended by a line
// end after the key.
struct Prompt {
  bool due = true;
  bool shown = false;

  // False when it could not be written.
  bool write_when_due(std::ostream& out) {
    constexpr std::string_view prompt = "Press any key to continue . . . ";
    if (due) {
      put_text(out, prompt);
      if (!flush_text(out)) {
        return false;
      }
      shown = true;
      due = false;
    }
    return true;
  }
};

// The wait's loop, its settings saved and its signals guarded, until a key, the end of the input
// or a failure: the read's error, or 0.
int wait_until_key(std::ostream& out, const SignalGuard& guard, Prompt& prompt) {
  termios applied{};
  for (;;) {
    if (in_background()) {
      if (!stop_until_foreground(guard, applied)) {
        return EIO;
      }
      prompt.due = true;
      continue;
    }
    // Set before the prompt shows, so a key pressed at once is neither echoed nor held back, and
    // set again after every signal, since its handler or the shell changed them.
    const int refused = set_key_settings(applied);
    if (refused != 0 && refused != EINTR) {
      return refused;
    }
    FirstByte got{};
    if (refused == 0) {
      if (!prompt.write_when_due(out)) {
        return 0;
      }
      got = read_first_byte(guard.waiting_mask(), applied);
      if (got.key) {
        drop_rest_of_key_press(guard.waiting_mask());
      }
    }
    // Stopped and continued: the screen may have been the shell's meanwhile, so the prompt is
    // written again. A stop the system discarded is no reason to.
    if (guard.continued_since_asked()) {
      keep_settings_of_the_stop(applied);
      prompt.due = true;
    }
    if (got.over) {
      return got.error;
    }
  }
}

}  // namespace

// No command interpreter here: a "pause" looked up on the search path could be any program.
int wait_for_key(std::ostream& out) {
  if (!flush_text(out)) {
    return 0;
  }
  // A script's run must end without waiting; any other refusal is the terminal's failure, such as
  // a hang-up just before.
  if (const int error = save_settings(); error != 0) {
    return error == ENOTTY ? 0 : error;
  }
  const SignalGuard guard;
  Prompt prompt;
  const int error = wait_until_key(out, guard, prompt);
  put_back_settings();
  if (prompt.shown) {
    put_text(out, "\n");
  }
  flush_text(out);
  return error;
}

}  // namespace number_menu
