#pragma once

// Everything a descriptor gives until its end, or until it has nothing more at once. POSIX only.
#include <unistd.h>

#include <string>

inline std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got = 0; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}
