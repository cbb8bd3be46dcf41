// The console's descriptors on POSIX.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "console.hpp"
#include "descriptor_posix.hpp"

namespace number_menu {

namespace {

// The rest of a write that did not take everything at once: `wrote` and `error` are what the
// first call gave. Interrupted calls are made again, and a non-blocking descriptor waited on.
[[gnu::noinline]] Transfer finish_write(int descriptor, const char* data, std::size_t size,
                                        ssize_t wrote, int error) {
  std::size_t done = 0;
  for (;;) {
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote == 0) {
      // Nothing moved and nothing said: tried again, it would spin.
      return {done, EIO};
    } else if (error != EINTR && !would_block(error)) {
      return {done, error};
    } else if (would_block(error)) {
      if (const int failed = wait_until_ready(descriptor, Direction::out); failed != 0) {
        return {done, failed};
      }
    }
    if (done == size) {
      return {done, 0};
    }
    wrote = write(descriptor, data + done, size - done);
    error = wrote < 0 ? errno : 0;
  }
}

}  // namespace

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
  // Almost every write takes it all at once.
  const ssize_t wrote = write(descriptor, data, size);
  if (wrote >= 0 && static_cast<std::size_t>(wrote) == size) {
    return {size, 0};
  }
  return finish_write(descriptor, data, size, wrote, wrote < 0 ? errno : 0);
}

bool is_platform_help(std::string_view /*argument*/) {
  return false;
}

extern const std::string_view usage_line = "Usage: number-menu [--help | --version]\n";
// Installed, the page is on man's path; elsewhere it is a file beside the program's folder.
extern const std::string_view manual_location =
    "The manual: man number-menu where it is installed; in a build folder,\n"
    "man ./number-menu.1; in the unpacked .tar.gz, man ./share/man/man1/number-menu.1.gz\n";

void seek_back(int descriptor, std::size_t bytes) {
  // Fails on a pipe or a terminal, which keep nothing to go back to. off_t's width differs between
  // systems; a read-ahead buffer's count fits in every one.
  static_cast<void>(lseek(descriptor, -static_cast<off_t>(bytes), SEEK_CUR));
}

}  // namespace number_menu
