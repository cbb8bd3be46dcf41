#pragma once

// A memory file that refuses writes, with EPERM: every write, or each one past `room` bytes, as
// its seals say. Linux only: -1 where the system has no sealed memory files.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <optional>

#if NUMBER_MENU_HAVE_MEMFD
#include <sys/mman.h>
#endif

// No room: every write is refused.
inline int sealed_file(std::optional<std::size_t> room = std::nullopt) {
#if NUMBER_MENU_HAVE_MEMFD
  const int fd = memfd_create("number-menu-sealed", MFD_ALLOW_SEALING);
  if (fd >= 0 && ((room && ftruncate(fd, static_cast<off_t>(*room)) != 0) ||
                  fcntl(fd, F_ADD_SEALS, room ? F_SEAL_GROW : F_SEAL_WRITE) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
#else
  static_cast<void>(room);
  return -1;
#endif
}
