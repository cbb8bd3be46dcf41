#pragma once

// What the POSIX runners share when they start a program with posix_spawn and wait for it. POSIX
// only.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace spawn_helpers {

// A signal ignored in this process for as long as this lasts: a program started meanwhile starts
// with it ignored too, as an ignored signal stays ignored across exec. 0: none.
class IgnoredSignal {
 public:
  explicit IgnoredSignal(int signal_number) : signal_number_(signal_number) {
    if (signal_number_ != 0) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(signal_number_, &ignore, &previous_);
    }
  }
  ~IgnoredSignal() {
    if (signal_number_ != 0) {
      sigaction(signal_number_, &previous_, nullptr);
    }
  }
  IgnoredSignal(const IgnoredSignal&) = delete;
  IgnoredSignal& operator=(const IgnoredSignal&) = delete;

 private:
  int signal_number_;
  struct sigaction previous_ {};
};

// The words as exec takes them: pointers into `words`, ended by a null pointer.
inline std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers(words.size() + 1, nullptr);
  std::transform(words.begin(), words.end(), pointers.begin(),
                 [](std::string& word) { return word.data(); });
  return pointers;
}

// Waits for `pid` to end, or, with WUNTRACED in `options`, to stop, at most `limit`, calling
// `meanwhile()`, which waits a little, between looks: its wait status, or nothing yet. `usage` is
// its use of the processor once it has ended.
template <typename Meanwhile>
std::optional<int> wait_until(pid_t pid, int options, std::chrono::milliseconds limit,
                              rusage& usage, Meanwhile meanwhile) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    int status = 0;
    const pid_t changed = wait4(pid, &status, WNOHANG | options, &usage);
    if (changed == pid) {
      return status;
    }
    if (changed < 0 && errno != EINTR) {
      return std::nullopt;
    }
    meanwhile();
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

// The user and system time in `usage`, in seconds.
inline double processor_seconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace spawn_helpers
