#pragma once

// The signals during the end-of-run wait. POSIX only.
#include <csignal>
#include <cstddef>

#include <array>

namespace number_menu {

// Above every system's highest signal number (FreeBSD's real-time signals reach 126, Linux's 64):
// the numbers a system does not have refuse to be asked about, and are left alone.
constexpr int highest_signal = 128;

// For the length of the wait, every signal whose default action ends or stops the process puts
// the terminal's settings back first (terminal_settings_posix.hpp), then takes that action; a
// continue is noted. A signal that was ignored stays ignored, and the earlier actions and mask
// come back at the end. The continue stays blocked but while the wait waits for input, so none
// is missed.
class SignalGuard {
 public:
  SignalGuard();
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // The signal mask while waiting for input.
  const sigset_t& waiting_mask() const {
    return waiting_mask_;
  }
  // Whether the program has been continued since the last time this was asked. A continue that
  // came while another handler ran (the one that stopped the program) is still blocked outside
  // the wait for input: it is taken here first.
  bool continued_since_asked();

 private:
  std::array<struct sigaction, highest_signal + 1> previous_{};
  std::array<bool, highest_signal + 1> installed_{};
  sigset_t previous_mask_{};
  sigset_t waiting_mask_{};
};

}  // namespace number_menu
