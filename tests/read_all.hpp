#pragma once

// Reading what a program writes to a descriptor: all of it, or until a text comes. POSIX only.
#include <sys/select.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

// Everything a descriptor gives until its end, or until it has nothing more at once.
inline std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got = 0; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Whether `fd` has something to read within the time: select, not poll, since some systems' poll
// refuses terminals.
inline bool readable_within(int fd, std::chrono::milliseconds limit) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
  timeval timeout{};
  timeout.tv_sec = static_cast<std::time_t>(seconds.count());
  timeout.tv_usec = static_cast<suseconds_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(limit - seconds).count());
  return select(fd + 1, &readable, nullptr, nullptr, &timeout) > 0;
}

// Adds to `text` what `fd` gives within `limit`, if anything: false once `fd` has ended.
inline bool read_some(int fd, std::string& text, std::chrono::milliseconds limit) {
  if (!readable_within(fd, limit)) {
    return true;
  }
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got <= 0) {
    return false;
  }
  text.append(buffer, static_cast<std::size_t>(got));
  return true;
}

// Adds what `fd` gives to `text` until `text` holds `awaited` at or after `from`, `fd` ends or
// `limit` passes: whether it holds it.
inline bool read_until(int fd, std::string& text, std::string_view awaited,
                       std::chrono::milliseconds limit, std::size_t from = 0) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (text.find(awaited, from) == std::string::npos) {
    if (fd < 0 || std::chrono::steady_clock::now() >= end ||
        !read_some(fd, text, std::chrono::milliseconds(100))) {
      return false;
    }
  }
  return true;
}
