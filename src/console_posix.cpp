// The console's descriptors on POSIX.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "console.hpp"
#include "descriptor_posix.hpp"

namespace number_menu {

Transfer read_descriptor(int descriptor, char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = read(descriptor, data, size);
    if (got > 0) {
      return {static_cast<std::size_t>(got), 0};
    }
    if (got == 0) {
      return {0, error_after_end(descriptor)};
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (!would_block(error)) {
      return {0, error};
    }
    if (const int failed = wait_until_ready(descriptor, Direction::in); failed != 0) {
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
    if (const int failed = wait_until_ready(descriptor, Direction::out); failed != 0) {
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
