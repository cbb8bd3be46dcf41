#pragma once

// A pseudo-terminal of this test's own, for the tests of the wait and its pieces in-process: they
// are given its descriptor. POSIX only.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string_view>

#include "terminal_run.hpp"

class InProcessTerminal {
 public:
  InProcessTerminal() {
    if (terminal_run::open_pseudo_terminal(master_, slave_)) {
      tcgetattr(slave_, &before_);
    }
  }
  ~InProcessTerminal() {
    hang_up();
    if (slave_ >= 0) {
      close(slave_);
    }
  }
  InProcessTerminal(const InProcessTerminal&) = delete;
  InProcessTerminal& operator=(const InProcessTerminal&) = delete;

  // The terminal's end that a program reads, -1 where none could be opened.
  int fd() const {
    return slave_;
  }
  void type(std::string_view keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The terminal goes away, as when its window is closed.
  void hang_up() {
    if (master_ >= 0) {
      close(master_);
      master_ = -1;
    }
  }
  bool settings_as_before() const {
    termios now{};
    tcgetattr(slave_, &now);
    return terminal_run::same_settings(now, before_);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
};
