#pragma once

// A pseudo-terminal, or a pipe, in place of this process's standard input, for the tests of the
// wait and its pieces in-process. POSIX only.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string_view>

#include "terminal_run.hpp"

class InProcessTerminal {
 public:
  InProcessTerminal() {
    if (terminal_run::open_pseudo_terminal(master_, slave_)) {
      saved_input_ = dup(STDIN_FILENO);
      dup2(slave_, STDIN_FILENO);
      tcgetattr(slave_, &before_);
    }
  }
  ~InProcessTerminal() {
    if (saved_input_ >= 0) {
      dup2(saved_input_, STDIN_FILENO);
      close(saved_input_);
    }
    hang_up();
    close(slave_);
  }
  InProcessTerminal(const InProcessTerminal&) = delete;
  InProcessTerminal& operator=(const InProcessTerminal&) = delete;

  bool ready() const {
    return saved_input_ >= 0;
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
  termios settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  void set_settings(const termios& settings) const {
    tcsetattr(slave_, TCSANOW, &settings);
  }
  bool settings_as_before() const {
    return terminal_run::same_settings(settings(), before_);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  int saved_input_ = -1;
  termios before_{};
};

// A pipe in place of this process's standard input: surely no terminal.
class PipeAsInput {
 public:
  PipeAsInput() {
    if (pipe(ends_) == 0) {
      saved_input_ = dup(STDIN_FILENO);
      dup2(ends_[0], STDIN_FILENO);
    }
  }
  ~PipeAsInput() {
    if (saved_input_ >= 0) {
      dup2(saved_input_, STDIN_FILENO);
      close(saved_input_);
    }
    for (const int fd : ends_) {
      close(fd);
    }
  }
  PipeAsInput(const PipeAsInput&) = delete;
  PipeAsInput& operator=(const PipeAsInput&) = delete;

  bool ready() const {
    return saved_input_ >= 0;
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_input_ = -1;
};
