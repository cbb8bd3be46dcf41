// The end-of-run wait, and the end of input, on a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "case_table.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;

using namespace std::chrono_literals;

constexpr std::string_view wait_prompt = "Press any key to continue . . . ";
constexpr auto deadline = 10s;

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The program on the slave side of a fresh pseudo-terminal, as its controlling terminal.
class TerminalRun {
 public:
  // `search_path`, when given, is the only environment variable the program sees.
  explicit TerminalRun(const std::string& search_path = {}) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      return;
    }
    tcgetattr(slave_, &before_);
    std::string path_variable = "PATH=" + search_path;
    char* const environment[] = {path_variable.data(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, STDIN_FILENO);
      dup2(slave_, STDOUT_FILENO);
      dup2(slave_, STDERR_FILENO);
      close(master_);
      close(slave_);
      char program[] = NUMBER_MENU_EXE;
      char* const argv[] = {program, nullptr};
      if (search_path.empty()) {
        execv(program, argv);
      } else {
        execve(program, argv, environment);
      }
      _exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  bool started() const {
    return pid_ > 0;
  }
  void type(std::string_view keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void send(int signal_number) const {
    kill(pid_, signal_number);
  }

  // Everything the terminal showed, until `text` appears or the deadline passes.
  std::string read_until(std::string_view text) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (screen_.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      read_some(100);
    }
    return screen_;
  }

  // The wait status once the program has ended, or nothing if it is still running.
  std::optional<int> status_after(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        break;
      }
      read_some(10);
    } while (std::chrono::steady_clock::now() < end);
    read_some(10);
    return status_;
  }

  termios settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  const termios& settings_before() const {
    return before_;
  }
  const std::string& screen() const {
    return screen_;
  }

 private:
  void read_some(int timeout_ms) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) > 0 && (ready.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) {
        screen_.append(buffer, static_cast<std::size_t>(got));
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  std::string screen_;
  std::optional<int> status_;
};

// Runs to the wait after choice 8 and checks that it really waits, without echo.
void reach_the_wait(TerminalRun& run) {
  ASSERT_TRUE(run.started());
  run.read_until("Enter number: ");
  run.type("5 8\n");
  const std::string screen = run.read_until(wait_prompt);
  ASSERT_NE(screen.find(wait_prompt), std::string::npos) << screen;
  EXPECT_FALSE(run.status_after(300ms)) << "the program did not wait for a key";
  EXPECT_EQ(run.settings().c_lflag & (ICANON | ECHO), 0U) << "echo or line mode still on";
}

// A folder whose only program is a "pause" that announces itself.
class FakePause {
 public:
  static constexpr std::string_view announcement = "a pause on the search path ran";

  FakePause() {
    char pattern[] = "/tmp/number-menu-pause-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      return;
    }
    folder_ = pattern;
    std::ofstream script(folder_ + "/pause");
    script << "#!/bin/sh\necho '" << announcement << "'\n";
    script.close();
    chmod((folder_ + "/pause").c_str(), 0755);
  }
  ~FakePause() {
    unlink((folder_ + "/pause").c_str());
    rmdir(folder_.c_str());
  }
  FakePause(const FakePause&) = delete;
  FakePause& operator=(const FakePause&) = delete;

  const std::string& folder() const {
    return folder_;
  }

 private:
  std::string folder_;
};

TEST(TerminalWait, OneKeyEndsTheWaitWithoutEchoAndRestoresTheTerminal) {
  // Whatever "pause" the search path offers, the wait must not run it.
  const FakePause fake_pause;
  ASSERT_FALSE(fake_pause.folder().empty());
  TerminalRun run(fake_pause.folder() + ":/usr/bin:/bin");
  reach_the_wait(run);
  const std::size_t shown = run.screen().size();
  run.type("k");
  const std::optional<int> status = run.status_after(deadline);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  // Only the line end after the prompt: the key itself is not echoed.
  EXPECT_EQ(run.screen().substr(shown), "\r\n");
  EXPECT_EQ(run.screen().find(FakePause::announcement), std::string::npos);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

struct Interruption {
  std::string name;
  std::string keys;   // typed at the wait, or
  int signal_number;  // sent to the program when no keys are typed
  int ends_with;      // the signal the program dies of
};

class SignalAtTheWait : public testing::TestWithParam<Interruption> {};

TEST_P(SignalAtTheWait, EndsTheProgramByThatSignalAndRestoresTheTerminal) {
  const Interruption& c = GetParam();
  TerminalRun run;
  reach_the_wait(run);
  if (c.signal_number != 0) {
    run.send(c.signal_number);
  } else {
    run.type(c.keys);
  }
  const std::optional<int> status = run.status_after(deadline);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), c.ends_with);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

const Interruption interruptions[] = {
    {"CtrlC", "\x03", 0, SIGINT},
    {"CtrlBackslash", "\x1c", 0, SIGQUIT},
    {"Term", "", SIGTERM, SIGTERM},
    {"Hangup", "", SIGHUP, SIGHUP},
};
INSTANTIATE_TEST_SUITE_P(Signals, SignalAtTheWait, testing::ValuesIn(interruptions), NameOfCase());

struct EndOfInputCase {
  std::string name;
  std::string typed;   // before Ctrl-D
  std::string prompt;  // at which Ctrl-D is typed
};

class EndOfInputAtATerminal : public testing::TestWithParam<EndOfInputCase> {};

// Only choice 8 leads to the wait: when the input ends, the run ends at once.
TEST_P(EndOfInputAtATerminal, EndsTheRunAtOnceWithoutTheWait) {
  const EndOfInputCase& c = GetParam();
  TerminalRun run;
  ASSERT_TRUE(run.started());
  run.read_until("Enter number: ");
  run.type(c.typed);
  run.read_until(c.prompt);
  const std::size_t shown = run.screen().size();
  run.type("\x04");
  const std::optional<int> status = run.status_after(deadline);
  ASSERT_TRUE(status) << "the program still waits after the end of input";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(run.screen().substr(shown), "\r\n");
  EXPECT_EQ(run.screen().find(wait_prompt), std::string::npos);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

const EndOfInputCase ends_of_input[] = {
    {"AtTheNumberPrompt", "", "Enter number: "},
    {"AtTheChoicePrompt", "5\n", "Enter a menu choice: "},
};
INSTANTIATE_TEST_SUITE_P(CtrlD, EndOfInputAtATerminal, testing::ValuesIn(ends_of_input),
                         NameOfCase());

}  // namespace
