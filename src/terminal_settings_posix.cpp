#include "terminal_settings_posix.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace number_menu {

namespace {

// What the signal handlers share with the wait: the terminal, the settings a handler puts back
// before its signal ends or stops the process, and the wait's own, as the terminal took them.
struct KeptSettings {
  int descriptor = -1;
  termios saved{};
  termios applied{};
};
KeptSettings kept;

// The handlers read the kept settings, so none runs while they change. A signal that was blocked
// before stays blocked.
template <typename Change>
void change_kept(Change change) {
  sigset_t all{};
  sigset_t previous{};
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  change(kept);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

Terminal save_settings(int descriptor) {
  termios found{};
  const Terminal terminal = look_at_terminal(descriptor, found);
  if (terminal == Terminal::present) {
    // Until the wait sets its own, the settings found are the only ones to recognise.
    change_kept([&](KeptSettings& k) { k = {descriptor, found, found}; });
  }
  return terminal;
}

bool in_background() {
  const pid_t foreground = tcgetpgrp(kept.descriptor);
  return foreground != -1 && foreground != getpgrp();
}

int set_key_settings() {
  // Whatever the terminal was left with (`stty min 0`, say), a read waits for one byte. Without
  // flow control, Ctrl-S and Ctrl-Q are keys too, and cannot freeze the program's own output;
  // without the extensions, so are Ctrl-V and Ctrl-O, which some systems act on even outside
  // line mode.
  termios key_settings = kept.saved;
  key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  key_settings.c_cc[VMIN] = 1;
  key_settings.c_cc[VTIME] = 0;
  // Known as the wait's own before they are set, so a signal meanwhile recognises them.
  change_kept([&](KeptSettings& k) { k.applied = key_settings; });
  termios applied{};
  if (tcsetattr(kept.descriptor, TCSANOW, &key_settings) != 0 ||
      tcgetattr(kept.descriptor, &applied) != 0) {
    return errno;
  }
  change_kept([&](KeptSettings& k) { k.applied = applied; });
  return 0;
}

void keep_settings_of_the_stop() {
  termios now{};
  if (in_background() || tcgetattr(kept.descriptor, &now) != 0 ||
      same_settings(now, kept.applied)) {
    return;
  }
  change_kept([&](KeptSettings& k) { k.saved = now; });
}

void put_back_settings() {
  // A job in the background may set its terminal while it holds off SIGTTOU, which would
  // otherwise stop it (or, in an orphaned process group, refuse the call).
  sigset_t stop_for_setting{};
  sigset_t previous{};
  sigemptyset(&stop_for_setting);
  sigaddset(&stop_for_setting, SIGTTOU);
  sigprocmask(SIG_BLOCK, &stop_for_setting, &previous);
  termios now{};
  if (!in_background() ||
      (tcgetattr(kept.descriptor, &now) == 0 && same_settings(now, kept.applied))) {
    static_cast<void>(tcsetattr(kept.descriptor, TCSANOW, &kept.saved));
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace number_menu
