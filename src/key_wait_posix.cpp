#include "key_wait.hpp"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>

namespace number_menu {

namespace {

// The settings a signal handler has to put back if a signal ends the wait.
termios saved_settings{};

constexpr std::array wait_signals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

extern "C" void restore_and_reraise(int signal_number) {
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
  // SA_RESETHAND has put back the default action; the signal is delivered once we return.
  static_cast<void>(raise(signal_number));
}

class SignalGuard {
 public:
  SignalGuard() {
    struct sigaction action {};
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    for (std::size_t i = 0; i < wait_signals.size(); ++i) {
      sigaction(wait_signals[i], &action, &previous_[i]);
    }
  }
  ~SignalGuard() {
    for (std::size_t i = 0; i < wait_signals.size(); ++i) {
      sigaction(wait_signals[i], &previous_[i], nullptr);
    }
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  std::array<struct sigaction, wait_signals.size()> previous_{};
};

void read_one_key() {
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

// No command interpreter here: a "pause" looked up on the search path could be any program.
void wait_for_key(std::ostream& out) {
  constexpr std::string_view prompt = "Press any key to continue . . . ";
  // A script's run must end without waiting.
  if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved_settings) != 0) {
    return;
  }
  const SignalGuard guard;
  termios key_settings = saved_settings;
  key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_settings.c_cc[VMIN] = 1;
  key_settings.c_cc[VTIME] = 0;
  // Set before the prompt shows, so a key pressed at once is neither echoed nor held back.
  if (tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) != 0) {
    return;
  }
  out << prompt;
  out.flush();
  read_one_key();
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
  out << '\n';
}

}  // namespace number_menu
