#pragma once

// What the POSIX runners share when they start a program with posix_spawn. POSIX only.
#include <algorithm>
#include <csignal>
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

}  // namespace spawn_helpers
