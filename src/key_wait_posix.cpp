// The end-of-run wait on a POSIX terminal: one key press, not echoed, and the terminal's settings
// put back on every way out, a signal's included.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string_view>

#include "key_wait.hpp"
#include "text_output.hpp"

namespace number_menu {

namespace {

// The settings a signal handler has to put back before the signal ends or stops the process.
termios saved_settings{};

// The bytes of one key press (an arrow, a function key, a letter in UTF-8) are sent together, so
// they arrive within this time of the first; what comes later is typing that follows.
constexpr std::chrono::milliseconds key_press_time{50};

// The signals the wait catches: every one whose default action ends the process, and Ctrl-Z's.
// SIGTTIN and SIGTTOU reach the wait only in the background, where the terminal is the shell's:
// their default stop is right, and the call they stopped runs again on fg.
bool caught_during_wait(int signal_number) {
  switch (signal_number) {
    case SIGKILL:  // cannot be caught
    case SIGSTOP:
    case SIGCHLD:  // ignored by default
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGTTIN:
    case SIGTTOU:
      return false;
    default:
      return true;
  }
}

extern "C" void restore_and_reraise(int signal_number) {
  const int interrupted_errno = errno;
  // Nothing else to try if this fails: the process ends or stops either way.
  static_cast<void>(tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings));
  // SA_RESETHAND has put back the default action, which the signal takes once this returns.
  static_cast<void>(raise(signal_number));
  errno = interrupted_errno;
}

// For the length of the wait, every caught signal restores the terminal first. A signal that was
// ignored stays ignored, and the earlier actions come back at the end.
class SignalGuard {
 public:
  SignalGuard() {
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      const auto at = static_cast<std::size_t>(signal_number);
      // Numbers the C library keeps for itself refuse both calls and stay as they are.
      if (caught_during_wait(signal_number) &&
          sigaction(signal_number, nullptr, &previous_.at(at)) == 0 &&
          previous_.at(at).sa_handler != SIG_IGN) {
        installed_.at(at) = install(signal_number);
      }
    }
  }
  ~SignalGuard() {
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
      const auto at = static_cast<std::size_t>(signal_number);
      if (installed_.at(at)) {
        // The action this guard found was valid, so putting it back cannot fail.
        static_cast<void>(sigaction(signal_number, &previous_.at(at), nullptr));
      }
    }
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // A stop uses up the handler (SA_RESETHAND); the next Ctrl-Z needs it again.
  void catch_stop_again() const {
    if (installed_.at(static_cast<std::size_t>(SIGTSTP))) {
      static_cast<void>(install(SIGTSTP));
    }
  }

 private:
  static bool install(int signal_number) {
    struct sigaction action {};
    action.sa_handler = restore_and_reraise;
    sigfillset(&action.sa_mask);
    // No SA_RESTART: a read interrupted by a stop returns, so the wait can set itself up again.
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    return sigaction(signal_number, &action, nullptr) == 0;
  }

  std::array<struct sigaction, NSIG> previous_{};
  std::array<bool, NSIG> installed_{};
};

enum class KeyRead {
  key,          // the first byte of a key press
  interrupted,  // the program was stopped (Ctrl-Z) and has been continued
  none,         // the terminal has gone, or cannot be read
};

// The error number is kept in `error` when the terminal cannot be read.
KeyRead read_first_byte(int& error) {
  for (;;) {
    char byte = 0;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) {
      return KeyRead::key;
    }
    if (got == 0) {
      return KeyRead::none;
    }
    if (errno == EINTR) {
      return KeyRead::interrupted;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = errno;
      return KeyRead::none;
    }
    // A terminal left non-blocking: wait for the key as on any other.
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    if (poll(&ready, 1, -1) < 0) {
      if (errno == EINTR) {
        return KeyRead::interrupted;
      }
      error = errno;
      return KeyRead::none;
    }
  }
}

// Reads and drops the rest of the key press, so none of it reaches the next reader.
void drop_rest_of_key_press() {
  using clock = std::chrono::steady_clock;
  const clock::time_point end = clock::now() + key_press_time;
  std::array<char, 64> bytes{};
  for (auto left = key_press_time; left.count() > 0;
       left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now())) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      return;
    }
    const ssize_t got = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      return;
    }
  }
}

}  // namespace

// No command interpreter here: a "pause" looked up on the search path could be any program.
KeyWait wait_for_key(std::ostream& out) {
  constexpr std::string_view prompt = "Press any key to continue . . . ";
  KeyWait result;
  result.output_written = flush_text(out);
  // A script's run must end without waiting.
  if (!result.output_written || isatty(STDIN_FILENO) == 0 ||
      tcgetattr(STDIN_FILENO, &saved_settings) != 0) {
    return result;
  }
  const SignalGuard guard;
  // Whatever the terminal was left with (`stty min 0`, say), a read waits for one byte. Without
  // flow control, Ctrl-S and Ctrl-Q are keys too, and cannot freeze the program's own output.
  termios key_settings = saved_settings;
  key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  key_settings.c_cc[VMIN] = 1;
  key_settings.c_cc[VTIME] = 0;
  bool prompted = false;
  for (KeyRead got = KeyRead::interrupted; got == KeyRead::interrupted;) {
    guard.catch_stop_again();
    // Set before the prompt shows, so a key pressed at once is neither echoed nor held back, and
    // set again after a stop, when the shell has had the terminal.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) != 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    put_text(out, prompt);
    if (!flush_text(out)) {
      break;
    }
    prompted = true;
    got = read_first_byte(result.read_error);
    if (got == KeyRead::key) {
      drop_rest_of_key_press();
    }
  }
  // Nothing else to try if this fails: the terminal has gone.
  static_cast<void>(tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings));
  if (prompted) {
    put_text(out, "\n");
  }
  result.output_written = flush_text(out);
  return result;
}

}  // namespace number_menu
