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
#include <vector>

#include "case_table.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;

using namespace std::chrono_literals;

constexpr std::string_view wait_prompt = "Press any key to continue . . . ";
constexpr auto deadline = 10s;
// Long enough for the program to have ended, had it not waited.
constexpr auto still_waiting = 300ms;

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool in_key_settings(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == 0;
}

// What runs on the terminal, and how it is started.
struct Launch {
  std::vector<std::string> argv = {NUMBER_MENU_EXE};
  std::vector<std::string> environment = {};  // the only variables it sees; empty: this process's
  int ignored_signal = 0;                     // ignored from the start, as some launchers do
  void (*prepare)(termios&) = nullptr;        // a change to the terminal's settings beforehand
};

// A fresh pseudo-terminal, with the launched program as the leader of its session.
class TerminalRun {
 public:
  explicit TerminalRun(const Launch& launch = {}) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      return;
    }
    if (launch.prepare != nullptr) {
      termios changed{};
      tcgetattr(slave_, &changed);
      launch.prepare(changed);
      tcsetattr(slave_, TCSANOW, &changed);
    }
    tcgetattr(slave_, &before_);
    std::vector<std::string> strings = launch.argv;
    strings.insert(strings.end(), launch.environment.begin(), launch.environment.end());
    std::vector<char*> argv;
    std::vector<char*> environment;
    for (std::size_t i = 0; i < strings.size(); ++i) {
      (i < launch.argv.size() ? argv : environment).push_back(strings[i].data());
    }
    argv.push_back(nullptr);
    environment.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, STDIN_FILENO);
      dup2(slave_, STDOUT_FILENO);
      dup2(slave_, STDERR_FILENO);
      close(master_);
      close(slave_);
      if (launch.ignored_signal != 0 && signal(launch.ignored_signal, SIG_IGN) == SIG_ERR) {
        _exit(126);
      }
      if (launch.environment.empty()) {
        execv(argv[0], argv.data());
      } else {
        execve(argv[0], argv.data(), environment.data());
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

  // Everything the terminal showed, until `text` appears at or after `from` or the deadline
  // passes.
  const std::string& read_until(std::string_view text, std::size_t from = 0) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (screen_.find(text, from) == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
      read_some(100);
    }
    return screen_;
  }

  // The wait status once the launched program has ended, or nothing if it is still running.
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

  // What the next program to read the terminal would get straight away. The settings are the
  // same afterwards.
  std::string left_for_next_reader() const {
    const termios now = settings();
    termios at_once = now;
    at_once.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    at_once.c_cc[VMIN] = 0;
    at_once.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &at_once);
    std::string left;
    char buffer[256];
    for (ssize_t got = 0; (got = read(slave_, buffer, sizeof buffer)) > 0;) {
      left.append(buffer, static_cast<std::size_t>(got));
    }
    tcsetattr(slave_, TCSANOW, &now);
    return left;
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
  const std::string& screen = run.read_until(wait_prompt);
  ASSERT_NE(screen.find(wait_prompt), std::string::npos) << screen;
  EXPECT_FALSE(run.status_after(still_waiting)) << "the program did not wait for a key";
  EXPECT_TRUE(in_key_settings(run.settings())) << "echo or line mode still on";
}

void expect_exit_zero(TerminalRun& run) {
  const std::optional<int> status = run.status_after(deadline);
  ASSERT_TRUE(status) << "still waiting";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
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
  TerminalRun run({.environment = {"PATH=" + fake_pause.folder() + ":/usr/bin:/bin"}});
  reach_the_wait(run);
  const std::size_t shown = run.screen().size();
  run.type("k");
  expect_exit_zero(run);
  // Only the line end after the prompt: the key itself is not echoed.
  EXPECT_EQ(run.screen().substr(shown), "\r\n");
  EXPECT_EQ(run.screen().find(FakePause::announcement), std::string::npos);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

// Some programs leave the terminal so that a read returns at once; the wait sets its own.
TEST(TerminalWait, WaitsAlsoWhenTheTerminalWasLeftToReturnAtOnce) {
  TerminalRun run({.prepare = [](termios& settings) { settings.c_cc[VMIN] = 0; }});
  reach_the_wait(run);
  run.type("k");
  expect_exit_zero(run);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

struct KeyPressCase {
  std::string name;
  std::string bytes;  // what the terminal sends for the key, all at once
};

class KeyPressAtTheWait : public testing::TestWithParam<KeyPressCase> {};

// The rest of a key press must not reach the shell, but typing that follows it must.
TEST_P(KeyPressAtTheWait, IsConsumedWholeAndWhatFollowsIsKept) {
  TerminalRun run;
  reach_the_wait(run);
  run.type(GetParam().bytes);
  std::this_thread::sleep_for(still_waiting);
  run.type("next\n");
  expect_exit_zero(run);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
  EXPECT_EQ(run.left_for_next_reader(), "next\n");
}

const KeyPressCase key_presses[] = {
    {"Up", "\x1b[A"},
    {"F1", "\x1bOP"},
    {"PageDown", "\x1b[6~"},
    {"LetterInUtf8", "\xc3\xa9"},
};
INSTANTIATE_TEST_SUITE_P(Keys, KeyPressAtTheWait, testing::ValuesIn(key_presses), NameOfCase());

TEST(TerminalWait, AnIgnoredCtrlCStaysIgnored) {
  TerminalRun run({.ignored_signal = SIGINT});
  reach_the_wait(run);
  run.type("\x03");
  EXPECT_FALSE(run.status_after(still_waiting)) << "Ctrl-C ended the wait";
  run.type("k");
  expect_exit_zero(run);
  EXPECT_TRUE(same_settings(run.settings(), run.settings_before()));
}

// Ctrl-Z from an interactive dash, Debian's /bin/sh, which keeps no terminal settings of its own:
// what the terminal has while the job is stopped is what the program leaves.
TEST(TerminalWait, CtrlZGivesTheShellItsTerminalAndFgWaitsAgain) {
  const std::string dash = "/bin/dash";
  if (access(dash.c_str(), X_OK) != 0) {
    GTEST_SKIP() << "no " << dash;
  }
  constexpr std::string_view shell_prompt = "ready> ";
  TerminalRun shell({.argv = {dash, "-i"},
                     .environment = {"PS1=" + std::string(shell_prompt), "PATH=/usr/bin:/bin"}});
  ASSERT_TRUE(shell.started());
  shell.read_until(shell_prompt);
  const termios shells = shell.settings();

  shell.type(std::string(NUMBER_MENU_EXE) + "\n");
  shell.read_until("Enter number: ");
  shell.type("5 8\n");
  std::size_t at = shell.read_until(wait_prompt).find(wait_prompt);
  ASSERT_NE(at, std::string::npos) << shell.screen();
  std::this_thread::sleep_for(still_waiting);
  EXPECT_TRUE(in_key_settings(shell.settings()));

  shell.type("\x1a");
  at = shell.read_until(shell_prompt, at).find(shell_prompt, at);
  ASSERT_NE(at, std::string::npos) << "the job did not stop: " << shell.screen();
  EXPECT_TRUE(same_settings(shell.settings(), shells)) << "the stopped job kept its settings";

  shell.type("fg\n");
  at = shell.read_until(wait_prompt, at).find(wait_prompt, at);
  ASSERT_NE(at, std::string::npos) << "no prompt after fg: " << shell.screen();
  std::this_thread::sleep_for(still_waiting);
  EXPECT_TRUE(in_key_settings(shell.settings()));
  EXPECT_EQ(shell.screen().find(shell_prompt, at), std::string::npos) << "the job ended on fg";

  shell.type("k");
  const std::size_t prompt_end = at + wait_prompt.size();
  const std::string& screen = shell.read_until(shell_prompt, prompt_end);
  // Not echoed: the line ends, and the shell asks again.
  EXPECT_EQ(screen.substr(prompt_end), "\r\n" + std::string(shell_prompt));
  shell.type("echo status=$?\n");
  EXPECT_NE(shell.read_until("status=0").find("status=0"), std::string::npos) << shell.screen();
  EXPECT_TRUE(same_settings(shell.settings(), shells));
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
    {"CtrlC", "\x03", 0, SIGINT},        {"CtrlBackslash", "\x1c", 0, SIGQUIT},
    {"Term", "", SIGTERM, SIGTERM},      {"Hangup", "", SIGHUP, SIGHUP},
    {"User1", "", SIGUSR1, SIGUSR1},     {"Alarm", "", SIGALRM, SIGALRM},
    {"Profiling", "", SIGPROF, SIGPROF}, {"FirstRealTime", "", SIGRTMIN, SIGRTMIN},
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
  expect_exit_zero(run);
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
