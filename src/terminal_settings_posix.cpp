#include "terminal_settings_posix.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace number_menu {

namespace {

// What the signal handlers share with the wait: the settings a handler puts back before its
// signal ends or stops the process.
termios saved_settings{};

}  // namespace

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool in_background() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground != -1 && foreground != getpgrp();
}

int save_settings() {
  return tcgetattr(STDIN_FILENO, &saved_settings) == 0 ? 0 : errno;
}

int set_key_settings(termios& applied) {
  // Whatever the terminal was left with (`stty min 0`, say), a read waits for one byte. Without
  // flow control, Ctrl-S and Ctrl-Q are keys too, and cannot freeze the program's own output;
  // without the extensions, so are Ctrl-V and Ctrl-O, which some systems act on even outside
  // line mode.
  termios key_settings = saved_settings;
  key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  key_settings.c_cc[VMIN] = 1;
  key_settings.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &key_settings) == 0 &&
      tcgetattr(STDIN_FILENO, &applied) == 0) {
    return 0;
  }
  return errno;
}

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

void put_back_settings() {
  if (!in_background()) {
    static_cast<void>(tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings));
  }
}

void put_back_from_the_background(const termios& applied) {
  // A job in the background may set its terminal while it holds off SIGTTOU, which would
  // otherwise stop it (or, in an orphaned process group, refuse the call).
  sigset_t stop_for_setting{};
  sigset_t previous{};
  sigemptyset(&stop_for_setting);
  sigaddset(&stop_for_setting, SIGTTOU);
  sigprocmask(SIG_BLOCK, &stop_for_setting, &previous);
  termios now{};
  if (tcgetattr(STDIN_FILENO, &now) == 0 && same_settings(now, applied)) {
    static_cast<void>(tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings));
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace number_menu
