// The end-of-run wait on a POSIX terminal: one key press, not echoed, and the terminal's settings
// put back on every way out, a signal's included, and set again after every stop. The terminal is
// set only while the program's process group has it: in the background it is the shell's.
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <string_view>

#include "console.hpp"
#include "key_wait.hpp"
#include "text_output.hpp"

namespace number_menu {

namespace {

// What the signal handlers share with the wait: the settings a handler puts back before its
// signal ends or stops the process, and whether the process has been continued since the wait
// last looked.
termios saved_settings{};
volatile std::sig_atomic_t continued = 0;

// Above every system's highest signal number (FreeBSD's real-time signals reach 126, Linux's 64):
// the numbers a system does not have refuse to be asked about, and are left alone.
constexpr int highest_signal = 128;

// The signals the wait catches: every one whose default action ends or stops the process, and
// the continue after any stop.
bool caught_during_wait(int signal_number) {
  switch (signal_number) {
    case SIGKILL:  // cannot be caught
    case SIGSTOP:
    case SIGCHLD:  // ignored by default
    case SIGURG:
#ifdef SIGWINCH
    case SIGWINCH:
#endif
#ifdef SIGINFO
    case SIGINFO:  // BSD's Ctrl-T
#endif
      return false;
    default:
      return true;
  }
}

// Whether the program is a job in the background of its terminal, which it must then leave to the
// shell. A terminal that is not the controlling one has no jobs, and one that has gone says no
// more. Both calls may be made in a signal handler.
bool in_background() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground != -1 && foreground != getpgrp();
}

extern "C" void note_continue(int /*signal_number*/) {
  continued = 1;
}

extern "C" void restore_and_reraise(int signal_number) {
  const int interrupted_errno = errno;
  // Nothing else to try if this fails: the process ends or stops either way.
  if (!in_background()) {
    static_cast<void>(tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings));
  }
  struct sigaction ours {};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  static_cast<void>(sigaction(signal_number, &default_action, &ours));
  static_cast<void>(raise(signal_number));
  // The default action is taken here, while every other signal is still blocked, so the program
  // ends by the first signal handled.
  sigset_t this_one{};
  sigemptyset(&this_one);
  sigaddset(&this_one, signal_number);
  static_cast<void>(sigprocmask(SIG_UNBLOCK, &this_one, nullptr));
  // Only a stop comes back: continued, or discarded where the system cannot stop the program (in
  // an orphaned process group). The next one is caught too.
  static_cast<void>(sigaction(signal_number, &ours, nullptr));
  errno = interrupted_errno;
}

// For the length of the wait, every caught signal restores the terminal first, and a continue is
// noted. A signal that was ignored stays ignored, and the earlier actions come back at the end.
// The continue stays blocked but while the wait waits for input, so none is missed.
class SignalGuard {
 public:
  SignalGuard() {
    for (int signal_number = 1; signal_number <= highest_signal; ++signal_number) {
      const auto at = static_cast<std::size_t>(signal_number);
      // Numbers the system has not, or keeps for its C library, refuse and stay as they are.
      if (caught_during_wait(signal_number) &&
          sigaction(signal_number, nullptr, &previous_.at(at)) == 0 &&
          previous_.at(at).sa_handler != SIG_IGN) {
        installed_.at(at) = install(signal_number);
      }
    }
    sigset_t continue_signal{};
    sigemptyset(&continue_signal);
    sigaddset(&continue_signal, SIGCONT);
    sigprocmask(SIG_BLOCK, &continue_signal, &previous_mask_);
    waiting_mask_ = previous_mask_;
    sigdelset(&waiting_mask_, SIGCONT);
  }
  ~SignalGuard() {
    sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
    for (int signal_number = 1; signal_number <= highest_signal; ++signal_number) {
      const auto at = static_cast<std::size_t>(signal_number);
      if (installed_.at(at)) {
        // The action this guard found was valid, so putting it back cannot fail.
        static_cast<void>(sigaction(signal_number, &previous_.at(at), nullptr));
      }
    }
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // The signal mask while waiting for input.
  const sigset_t& waiting_mask() const {
    return waiting_mask_;
  }
  // Whether the program has been continued since the last time this was asked. A continue that
  // came while another handler ran (the one that stopped the program) is still blocked outside
  // the wait for input: it is taken here first.
  bool continued_since_asked() const {
    sigset_t blocked{};
    sigprocmask(SIG_SETMASK, &waiting_mask_, &blocked);
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    const bool came = continued != 0;
    continued = 0;
    return came;
  }

 private:
  static bool install(int signal_number) {
    struct sigaction action {};
    action.sa_handler = signal_number == SIGCONT ? note_continue : restore_and_reraise;
    sigfillset(&action.sa_mask);
    // No SA_RESTART: a wait interrupted by a signal returns, so the wait can set itself up again.
    action.sa_flags = 0;
    return sigaction(signal_number, &action, nullptr) == 0;
  }

  std::array<struct sigaction, highest_signal + 1> previous_{};
  std::array<bool, highest_signal + 1> installed_{};
  sigset_t previous_mask_{};
  sigset_t waiting_mask_{};
};

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

enum class Setting {
  set,          // the key settings are on, and `applied` holds them
  background,   // the terminal is the shell's for now
  interrupted,  // a signal came: the stop for setting it from the background, say
  refused,      // the terminal refused, with errno: it has gone, or cannot be set
};

// Sets the key settings, derived from the settings to put back, and reads back what the terminal
// took in `applied`.
Setting set_key_settings(termios& applied) {
  if (in_background()) {
    return Setting::background;
  }
  // Whatever the terminal was left with (`stty min 0`, say), a read waits for one byte. Without
  // flow control, Ctrl-S and Ctrl-Q are keys too, and cannot freeze the program's own output.
  termios key_settings = saved_settings;
  key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  key_settings.c_cc[VMIN] = 1;
  key_settings.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) == 0 &&
      tcgetattr(STDIN_FILENO, &applied) == 0) {
    return Setting::set;
  }
  return errno == EINTR ? Setting::interrupted : Setting::refused;
}

// After a continue in the foreground, the terminal's settings are the person's or the shell's,
// changed while the program was stopped, unless they are still the wait's own: those are the ones
// to put back. In the background they are the shell's line editor's, and none of the person's.
void keep_settings_of_the_stop(const termios& applied) {
  termios now{};
  if (in_background() || tcgetattr(STDIN_FILENO, &now) != 0 || same_settings(now, applied)) {
    return;
  }
  // The handlers read the settings, so none runs while they change.
  sigset_t all{};
  sigset_t previous{};
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  saved_settings = now;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Waits until standard input has a byte or its end, at most `timeout` (none: however long it
// takes), with the signal mask `mask` meanwhile. pselect's result.
int wait_for_input(const timespec* timeout, const sigset_t& mask) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(STDIN_FILENO, &readable);
  return pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr, timeout, &mask);
}

enum class KeyRead {
  key,          // the first byte of a key press
  interrupted,  // a signal came: a stop and a continue, or a stop that did not happen
  none,         // the terminal cannot be read, or its input has ended
};

// Waits for the first byte of a key press. The error number is kept in `error` when the
// terminal cannot be read, a hang-up's included.
KeyRead read_first_byte(const sigset_t& waiting_mask, int& error) {
  for (;;) {
    if (wait_for_input(nullptr, waiting_mask) < 0) {
      if (errno == EINTR) {
        return KeyRead::interrupted;
      }
      error = errno;
      return KeyRead::none;
    }
    char byte = 0;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) {
      return KeyRead::key;
    }
    if (got == 0) {
      error = error_after_end(STDIN_FILENO);
      return KeyRead::none;
    }
    if (errno == EINTR) {
      return KeyRead::interrupted;
    }
    // A terminal left non-blocking reports a byte that another reader took first.
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = errno;
      return KeyRead::none;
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
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
    // Both fields' widths differ between systems (a 32-bit time_t, a 32-bit long).
    timespec timeout{};
    timeout.tv_sec = static_cast<std::time_t>(seconds.count());
    timeout.tv_nsec = static_cast<long>(nanoseconds.count());
    if (wait_for_input(&timeout, waiting_mask) <= 0) {
      return;
    }
    const ssize_t got = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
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

// Writes the prompt when it is due; false when it could not be written.
bool prompt_when_due(std::ostream& out, bool& prompt_due, bool& prompted) {
  constexpr std::string_view prompt = "Press any key to continue . . . ";
  if (prompt_due) {
    put_text(out, prompt);
    if (!flush_text(out)) {
      return false;
    }
    prompted = true;
    prompt_due = false;
  }
  return true;
}

// Waits for a key press and drops all of it.
KeyRead read_key_press(const SignalGuard& guard, int& error) {
  const KeyRead got = read_first_byte(guard.waiting_mask(), error);
  if (got == KeyRead::key) {
    drop_rest_of_key_press(guard.waiting_mask());
  }
  return got;
}

}  // namespace

// No command interpreter here: a "pause" looked up on the search path could be any program.
KeyWait wait_for_key(std::ostream& out) {
  KeyWait result;
  result.output_written = flush_text(out);
  // A script's run must end without waiting.
  if (!result.output_written || isatty(STDIN_FILENO) == 0 ||
      tcgetattr(STDIN_FILENO, &saved_settings) != 0) {
    return result;
  }
  const SignalGuard guard;
  continued = 0;
  bool prompt_due = true;
  bool prompted = false;
  termios applied{};
  for (;;) {
    KeyRead got = KeyRead::interrupted;
    // Set before the prompt shows, so a key pressed at once is neither echoed nor held back, and
    // set again after every signal, since its handler or the shell changed them.
    const Setting setting = set_key_settings(applied);
    if (setting == Setting::refused) {
      result.read_error = errno;
      break;
    }
    if (setting == Setting::background) {
      if (!stop_until_foreground(guard, applied)) {
        result.read_error = EIO;
        break;
      }
      prompt_due = true;
      continue;
    }
    if (setting == Setting::set) {
      if (!prompt_when_due(out, prompt_due, prompted)) {
        break;
      }
      got = read_key_press(guard, result.read_error);
    }
    // Stopped and continued: the screen may have been the shell's meanwhile, so the prompt is
    // written again. A stop the system discarded is no reason to.
    if (guard.continued_since_asked()) {
      keep_settings_of_the_stop(applied);
      prompt_due = true;
    }
    if (got != KeyRead::interrupted) {
      break;
    }
  }
  // Nothing else to try if this fails: the terminal has gone, or is the shell's.
  if (!in_background()) {
    static_cast<void>(tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings));
  }
  if (prompted) {
    put_text(out, "\n");
  }
  result.output_written = flush_text(out);
  return result;
}

}  // namespace number_menu
