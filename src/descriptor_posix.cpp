#include "descriptor_posix.hpp"

#include <sys/select.h>
#include <termios.h>

#include <cerrno>

namespace number_menu {

bool would_block(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// The standard descriptors are far below FD_SETSIZE.
Readiness wait_for(int descriptor, Direction direction, const timespec* timeout,
                   const sigset_t* mask) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(descriptor, &ready);
  fd_set* const readable = direction == Direction::in ? &ready : nullptr;
  fd_set* const writable = direction == Direction::out ? &ready : nullptr;
  const int count = pselect(descriptor + 1, readable, writable, nullptr, timeout, mask);
  return {count > 0, count < 0 ? errno : 0};
}

int wait_until_ready(int descriptor, Direction direction) {
  for (;;) {
    const Readiness readiness = wait_for(descriptor, direction, nullptr, nullptr);
    if (readiness.error != EINTR) {
      return readiness.error;
    }
  }
}

Terminal look_at_terminal(int descriptor, termios& settings) {
  if (tcgetattr(descriptor, &settings) == 0) {
    return Terminal::present;
  }
  // A terminal that has hung up refuses to tell its settings with EIO. Whatever is not a terminal
  // refuses in its own words: ENOTTY from most, EINVAL from a block device or /dev/random.
  return errno == EIO ? Terminal::gone : Terminal::absent;
}

int error_after_end(int descriptor) {
  termios settings{};
  return look_at_terminal(descriptor, settings) == Terminal::gone ? EIO : 0;
}

}  // namespace number_menu
