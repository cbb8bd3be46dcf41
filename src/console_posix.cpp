// The console's descriptors on POSIX.
#include <sys/select.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "console.hpp"
#include "console_posix.hpp"

namespace number_menu {

namespace {

// Waits however long it takes until a descriptor left non-blocking is ready, again after every
// signal: 0, or the error.
int wait_until_ready(int descriptor, bool to_write) {
  for (;;) {
    const Readiness readiness = wait_for(descriptor, to_write, nullptr, nullptr);
    if (readiness.is != Readiness::Is::interrupted) {
      return readiness.error;
    }
  }
}

}  // namespace

bool would_block(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

Readiness wait_for(int descriptor, bool to_write, const timespec* timeout, const sigset_t* mask) {
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(descriptor, &ready);
  const int count = pselect(descriptor + 1, to_write ? nullptr : &ready,
                            to_write ? &ready : nullptr, nullptr, timeout, mask);
  if (count > 0) {
    return {Readiness::Is::ready};
  }
  if (count == 0) {
    return {Readiness::Is::timed_out};
  }
  const int error = errno;
  return error == EINTR ? Readiness{Readiness::Is::interrupted}
                        : Readiness{Readiness::Is::failed, error};
}

TerminalLook look_at_terminal(int descriptor) {
  TerminalLook look;
  if (tcgetattr(descriptor, &look.settings) == 0) {
    look.is = TerminalLook::Is::terminal;
    return look;
  }
  // A terminal that has hung up refuses to tell its settings: with EIO on Linux, with ENXIO on
  // FreeBSD. Whatever is not a terminal refuses in its own words: ENOTTY from most, EINVAL from a
  // block device or /dev/random.
  const int error = errno;
  if (error == EIO || error == ENXIO) {
    look.is = TerminalLook::Is::gone;
    look.error = error;
  }
  return look;
}

int hang_up_error(int descriptor) {
  return look_at_terminal(descriptor).error;
}

void take_control_events() {}

Transfer read_descriptor(int descriptor, char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = read(descriptor, data, size);
    if (got > 0) {
      return {static_cast<std::size_t>(got), 0};
    }
    if (got == 0) {
      // The end of the input (a file's, a pipe's, Ctrl-D's), unless the terminal has gone.
      return {0, hang_up_error(descriptor)};
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (!would_block(error)) {
      return {0, error};
    }
    if (const int failed = wait_until_ready(descriptor, false); failed != 0) {
      return {0, failed};
    }
  }
}

Transfer write_descriptor(int descriptor, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = write(descriptor, data + done, size - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
      continue;
    }
    // Nothing moved and nothing said: tried again, it would spin.
    if (wrote == 0) {
      return {done, EIO};
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (!would_block(error)) {
      return {done, error};
    }
    if (const int failed = wait_until_ready(descriptor, true); failed != 0) {
      return {done, failed};
    }
  }
  return {done, 0};
}

void seek_back(int descriptor, std::size_t bytes) {
  // Fails on a pipe or a terminal, which keep nothing to go back to. off_t's width differs between
  // systems; a read-ahead buffer's count fits in every one.
  static_cast<void>(lseek(descriptor, -static_cast<off_t>(bytes), SEEK_CUR));
}

}  // namespace number_menu
