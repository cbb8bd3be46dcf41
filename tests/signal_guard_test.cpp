// The signal guard of the end-of-run wait, in this process: what it catches while it lasts, and
// every action and the mask it found, there again afterwards.
#include "signal_guard_posix.hpp"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstddef>

namespace {

using number_menu::highest_signal;

extern "C" void own_handler(int /*signal_number*/) {}

using Actions = std::array<struct sigaction, highest_signal + 1>;

// Every signal's action, by number; the numbers the system refuses stay zero.
Actions actions_now() {
  Actions actions{};
  for (int signal_number = 1; signal_number <= highest_signal; ++signal_number) {
    sigaction(signal_number, nullptr, &actions.at(static_cast<std::size_t>(signal_number)));
  }
  return actions;
}

bool same_handler(const struct sigaction& a, const struct sigaction& b) {
  return a.sa_handler == b.sa_handler;
}

// The flags POSIX gives: a C library may add its own when it installs an action (glibc's
// SA_RESTORER).
unsigned int posix_flags(const struct sigaction& action) {
  constexpr auto flags =
      static_cast<unsigned int>(SA_RESTART | SA_SIGINFO | SA_NODEFER | SA_RESETHAND | SA_ONSTACK |
                                SA_NOCLDSTOP | SA_NOCLDWAIT);
  return static_cast<unsigned int>(action.sa_flags) & flags;
}

// Known actions for the signals the test looks at, whatever this process was started with (a
// shell in the background ignores SIGHUP and SIGINT, say): a handler of the test's own, an
// ignored signal, and default ones. Every action is put back afterwards.
class SignalGuardTest : public testing::Test {
 protected:
  void SetUp() override {
    found_ = actions_now();
    struct sigaction own {};
    own.sa_handler = own_handler;
    sigemptyset(&own.sa_mask);
    own.sa_flags = SA_RESTART;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &own, nullptr), 0);
    ASSERT_EQ(sigaction(SIGUSR2, &ignore, nullptr), 0);
    for (const int signal_number : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) {
      ASSERT_EQ(sigaction(signal_number, &by_default, nullptr), 0);
    }
  }
  void TearDown() override {
    for (int signal_number = 1; signal_number <= highest_signal; ++signal_number) {
      sigaction(signal_number, &found_.at(static_cast<std::size_t>(signal_number)), nullptr);
    }
  }

 private:
  Actions found_{};
};

// Caught while it lasts: whatever ends or stops the program, and the continue; an ignored signal
// stays ignored, and those ignored by default are left as they are.
TEST_F(SignalGuardTest, CatchesWhatEndsOrStopsTheProgramAndNothingIgnored) {
  const Actions before = actions_now();
  const number_menu::SignalGuard guard;
  const Actions during = actions_now();
  for (const int caught : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
                           SIGUSR1, SIGALRM, SIGPIPE}) {
    const auto at = static_cast<std::size_t>(caught);
    EXPECT_FALSE(same_handler(during.at(at), before.at(at))) << "signal " << caught;
    EXPECT_NE(during.at(at).sa_handler, SIG_IGN) << "signal " << caught;
    EXPECT_EQ(during.at(at).sa_flags & SA_RESTART, 0) << "signal " << caught;
  }
  for (const int left : {SIGUSR2, SIGCHLD, SIGURG, SIGWINCH}) {
    const auto at = static_cast<std::size_t>(left);
    EXPECT_TRUE(same_handler(during.at(at), before.at(at))) << "signal " << left;
  }
  sigset_t mask{};
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGCONT), 1) << "a continue is taken only while waiting";
  EXPECT_EQ(sigismember(&guard.waiting_mask(), SIGCONT), 0);
}

// Every action comes back as it was, whoever set it, and the mask too, SIGCONT blocked beforehand
// or not.
TEST_F(SignalGuardTest, PutsBackEveryActionAndTheMaskItFound) {
  for (const bool continue_blocked : {false, true}) {
    sigset_t mask_before{};
    sigprocmask(SIG_SETMASK, nullptr, &mask_before);
    sigset_t changed = mask_before;
    if (continue_blocked) {
      sigaddset(&changed, SIGCONT);
    }
    sigprocmask(SIG_SETMASK, &changed, nullptr);
    const Actions before = actions_now();
    { const number_menu::SignalGuard guard; }
    const Actions after = actions_now();
    for (int signal_number = 1; signal_number <= highest_signal; ++signal_number) {
      const auto at = static_cast<std::size_t>(signal_number);
      EXPECT_TRUE(same_handler(after.at(at), before.at(at))) << "signal " << signal_number;
      EXPECT_EQ(posix_flags(after.at(at)), posix_flags(before.at(at)))
          << "signal " << signal_number;
    }
    sigset_t mask_after{};
    sigprocmask(SIG_SETMASK, nullptr, &mask_after);
    EXPECT_EQ(sigismember(&mask_after, SIGCONT), continue_blocked ? 1 : 0);
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  }
}

}  // namespace
