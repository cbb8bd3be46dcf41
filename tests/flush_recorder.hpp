#pragma once

#include <cstddef>
#include <sstream>
#include <vector>

// An output that records how much had been written at each flush, and refuses the flush numbered
// `fail_at` (from 1) as a full disk or a closed pipe would.
class FlushRecorder : public std::stringbuf {
 public:
  explicit FlushRecorder(std::size_t fail_at = 0) : fail_at_(fail_at) {}
  std::vector<std::size_t> flushed_at;

 protected:
  int sync() override {
    flushed_at.push_back(str().size());
    return flushed_at.size() == fail_at_ ? -1 : 0;
  }

 private:
  std::size_t fail_at_;
};
