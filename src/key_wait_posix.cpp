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

// What waiting for the first byte of a key press came to.
enum class FirstByte {
  key,
  ended,       // the end of the input
  unreadable,  // the terminal cannot be read, a hang-up's included
  again,       // a signal came, or the process group lost the terminal: the wait begins again
};

struct FirstByteRead {
  FirstByte outcome = FirstByte::again;
  int error = 0;  // for `failed`
};

FirstByteRead read_first_byte(int input, const sigset_t& waiting_mask) {
  const timespec check = timespec_of(foreground_check);
  for (;;) {
    const Readiness readiness = wait_for(input, Direction::in, &check, &waiting_mask);
    if (readiness.error == EINTR) {
      return {FirstByte::again};
    }
    if (readiness.error != 0) {
      return {FirstByte::unreadable, readiness.error};
    }
    if (!readiness.ready) {
      if (in_background()) {
        return {FirstByte::again};
      }
      continue;
    }
    char byte = 0;
    const ssize_t got = read(input, &byte, 1);
    if (got == 1) {
      return {FirstByte::key};
    }
    if (got == 0) {
      const int error = error_after_end(input);
      return error == 0 ? FirstByteRead{FirstByte::ended}
                        : FirstByteRead{FirstByte::unreadable, error};
    }
    const int error = errno;
    if (error == EINTR) {
      return {FirstByte::again};
    }
    // A terminal left non-blocking reports a byte that another reader took first.
    if (!would_block(error)) {
      return {FirstByte::unreadable, error};
    }
  }
}

// Reads and drops the rest of the key press, so none of it reaches the next reader. A signal
// ends it early: the key has been pressed.
void drop_rest_of_key_press(int input, const sigset_t& waiting_mask) {
  using clock = std::chrono::steady_clock;
  const clock::time_point end = clock::now() + key_press_time;
  std::array<char, 64> bytes{};
  for (clock::duration left = key_press_time; left.count() > 0; left = end - clock::now()) {
    const timespec time_left = timespec_of(left);
    if (!wait_for(input, Direction::in, &time_left, &waiting_mask).ready) {
      return;
    }
    const ssize_t got = read(input, bytes.data(), bytes.size());
    if (got == 0 || (got < 0 && !would_block(errno))) {
      return;
    }
  }
}

// In the background the terminal stops a job that sets it, until fg: the wait takes that stop
// itself, once the shell has its terminal back as it was. False where nothing stops the program
// (an orphaned process group, SIGTTOU ignored): the terminal is not its own to read.
bool stop_until_foreground(SignalGuard& guard) {
  put_back_settings();
  static_cast<void>(raise(SIGTTOU));
  if (!guard.continued_since_asked()) {
    return false;
  }
  keep_settings_of_the_stop();
  return true;
}

// A refusal to set the terminal is the input's failure when the terminal has gone.
Failure refused_setting(int input, int error) {
  termios settings{};
  return look_at_terminal(input, settings) == Terminal::gone
             ? Failure{Failed::reading, EIO}
             : Failure{Failed::setting_terminal, error};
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
// or a failure.
Failure wait_until_key(int input, std::ostream& out, SignalGuard& guard, Prompt& prompt) {
  for (;;) {
    if (in_background()) {
      if (!stop_until_foreground(guard)) {
        return {Failed::reading, EIO};
      }
      prompt.due = true;
      continue;
    }
    // Set before the prompt shows, so a key pressed at once is neither echoed nor held back, and
    // set again after every signal, since its handler or the shell changed them.
    const int refused = set_key_settings();
    if (refused != 0 && refused != EINTR) {
      return refused_setting(input, refused);
    }
    FirstByteRead got{};
    if (refused == 0) {
      if (!prompt.write_when_due(out)) {
        return {};
      }
      got = read_first_byte(input, guard.waiting_mask());
      if (got.outcome == FirstByte::key) {
        drop_rest_of_key_press(input, guard.waiting_mask());
      }
    }
    // Stopped and continued: the screen may have been the shell's meanwhile, so the prompt is
    // written again. A stop the system discarded is no reason to.
    if (guard.continued_since_asked()) {
      keep_settings_of_the_stop();
      prompt.due = true;
    }
    switch (got.outcome) {
      case FirstByte::key:
      case FirstByte::ended:
        return {};
      case FirstByte::unreadable:
        return {Failed::reading, got.error};
      case FirstByte::again:
        break;
    }
  }
}

}  // namespace

// No command interpreter here: a "pause" looked up on the search path could be any program.
void wait_for_key(int input, std::ostream& out, FailureRecord& record) {
  if (!flush_text(out)) {
    return;
  }
  // A script's run ends without waiting; a terminal that has gone, by a hang-up just before, say,
  // cannot give its key.
  switch (save_settings(input)) {
    case Terminal::absent:
      return;
    case Terminal::gone:
      record.note(Failed::reading, EIO);
      return;
    case Terminal::present:
      break;
  }
  SignalGuard guard;
  Prompt prompt;
  const Failure failure = wait_until_key(input, out, guard, prompt);
  record.note(failure.what, failure.error);
  put_back_settings();
  if (prompt.shown) {
    put_text(out, "\n");
  }
  flush_text(out);
}

void keep_last_words_on_screen(bool /*pause_ran*/, Failed /*failed*/) {}

}  // namespace number_menu
