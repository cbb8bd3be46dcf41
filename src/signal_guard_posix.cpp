#include "signal_guard_posix.hpp"

#include <cerrno>

#include "terminal_settings_posix.hpp"

namespace number_menu {

namespace {

// What the handlers share with the wait: whether the process has been continued since the wait
// last looked.
volatile std::sig_atomic_t continued = 0;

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

extern "C" void note_continue(int /*signal_number*/) {
  continued = 1;
}

extern "C" void restore_and_reraise(int signal_number) {
  const int interrupted_errno = errno;
  put_back_settings();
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

bool install(int signal_number) {
  struct sigaction action {};
  action.sa_handler = signal_number == SIGCONT ? note_continue : restore_and_reraise;
  sigfillset(&action.sa_mask);
  // No SA_RESTART: a wait interrupted by a signal returns, so the wait can set itself up again.
  action.sa_flags = 0;
  return sigaction(signal_number, &action, nullptr) == 0;
}

}  // namespace

SignalGuard::SignalGuard() {
  continued = 0;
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

SignalGuard::~SignalGuard() {
  sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
  for (int signal_number = 1; signal_number <= highest_signal; ++signal_number) {
    const auto at = static_cast<std::size_t>(signal_number);
    if (installed_.at(at)) {
      // The action this guard found was valid, so putting it back cannot fail.
      static_cast<void>(sigaction(signal_number, &previous_.at(at), nullptr));
    }
  }
}

bool SignalGuard::continued_since_asked() {
  sigset_t blocked{};
  sigprocmask(SIG_SETMASK, &waiting_mask_, &blocked);
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
  const bool came = continued != 0;
  continued = 0;
  return came;
}

}  // namespace number_menu
