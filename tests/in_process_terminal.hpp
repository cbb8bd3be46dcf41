#pragma once

// A pseudo-terminal, or a pipe, in place of this process's standard input, for the tests of the
// wait and its pieces in-process. POSIX only.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string_view>

#include "terminal_run.hpp"

// `fd` in place of standard input for as long as this lasts; -1 leaves it as it is.
class InputInPlace {
 public:
  explicit InputInPlace(int fd) {
    if (fd >= 0) {
      saved_input_ = dup(STDIN_FILENO);
      dup2(fd, STDIN_FILENO);
    }
  }
  ~InputInPlace() {
    if (saved_input_ >= 0) {
      dup2(saved_input_, STDIN_FILENO);
      close(saved_input_);
    }
  }
  InputInPlace(const InputInPlace&) = delete;
  InputInPlace& operator=(const InputInPlace&) = delete;

  bool in_place() const {
    return saved_input_ >= 0;
  }

 private:
  int saved_input_ = -1;
};

class InProcessTerminal {
 public:
  InProcessTerminal() {
    tcgetattr(ends_.slave, &before_);
  }
  ~InProcessTerminal() {
    hang_up();
    close(ends_.slave);
  }
  InProcessTerminal(const InProcessTerminal&) = delete;
  InProcessTerminal& operator=(const InProcessTerminal&) = delete;

  bool ready() const {
    return input_.in_place();
  }
  void type(std::string_view keys) const {
    ASSERT_EQ(write(ends_.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The terminal goes away, as when its window is closed.
  void hang_up() {
    if (ends_.master >= 0) {
      close(ends_.master);
      ends_.master = -1;
    }
  }
  termios settings() const {
    termios now{};
    tcgetattr(ends_.slave, &now);
    return now;
  }
  void set_settings(const termios& settings) const {
    tcsetattr(ends_.slave, TCSANOW, &settings);
  }
  bool settings_as_before() const {
    return terminal_run::same_settings(settings(), before_);
  }

 private:
  // Both ends, -1 where the system gives none; opened before the slave is put in place.
  struct Ends {
    int master = -1;
    int slave = -1;
    Ends() {
      terminal_run::open_pseudo_terminal(master, slave);
    }
  };
  Ends ends_;
  termios before_{};
  InputInPlace input_{ends_.slave};
};

// A pipe in place of this process's standard input: surely no terminal.
class PipeAsInput {
 public:
  PipeAsInput() = default;
  ~PipeAsInput() {
    for (const int fd : ends_.fds) {
      close(fd);
    }
  }
  PipeAsInput(const PipeAsInput&) = delete;
  PipeAsInput& operator=(const PipeAsInput&) = delete;

  bool ready() const {
    return input_.in_place();
  }

 private:
  struct Ends {
    int fds[2] = {-1, -1};
    Ends() {
      static_cast<void>(pipe(fds));
    }
  };
  Ends ends_;
  InputInPlace input_{ends_.fds[0]};
};
