/*
 * Starts a program on a fresh pseudo-terminal in a session of its own, then plays the user at the
 * other side: typing keys, sending signals, reading the screen and hanging up. The constructor
 * does the whole launch; the other methods work on the descriptors and process id it leaves. What
 * the program writes to the terminal gathers in `screen_`, also while its end or stop is awaited,
 * and piped output in `output_text_`. Once `status_` is set the process has been reaped, so its id
 * is no longer signalled or killed, and `errors` may read to the end.
 */
#include "terminal_run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "read_all.hpp"
#include "spawn_helpers.hpp"

// POSIX declares it nowhere: a program that uses it declares it itself.
extern char** environ;  // NOLINT(readability-redundant-declaration): <unistd.h> may declare it too

namespace terminal_run {

// Tried once by opening and closing a real pair; later calls return the first answer.
bool pseudo_terminals_available() {
  static const bool available = [] {
    int master = -1;
    int slave = -1;
    if (!open_pseudo_terminal(master, slave)) {
      return false;
    }
    close(master);
    close(slave);
    return true;
  }();
  return available;
}

// On failure both descriptors are -1, so nothing is left to close. O_NOCTTY keeps the terminal
// from becoming this process's controlling one.
bool open_pseudo_terminal(int& master, int& slave) {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  const char* const name =
      master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
  if (slave < 0 && master >= 0) {
    close(master);
    master = -1;
  }
  return slave >= 0;
}

// Compared field by field, as the bytes of the whole structure may include padding.
bool same_settings(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag || cfgetispeed(&a) != cfgetispeed(&b) ||
      cfgetospeed(&a) != cfgetospeed(&b)) {
    return false;
  }
  for (std::size_t at = 0; at < NCCS; ++at) {
    if (a.c_cc[at] != b.c_cc[at]) {
      return false;
    }
  }
  return true;
}

bool in_key_settings(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == 0 && (settings.c_iflag & IXON) == 0;
}

TerminalRun::TerminalRun(const Launch& launch) {
  if (!open_pseudo_terminal(master_, slave_)) {
    return;
  }
  if (launch.prepare != nullptr) {
    termios changed{};
    tcgetattr(slave_, &changed);
    launch.prepare(changed);
    tcsetattr(slave_, TCSANOW, &changed);
  }
  // Taken after `prepare`, so the settings to compare with later are those the program really
  // found.
  tcgetattr(slave_, &before_);
  int output_pipe[2] = {-1, -1};
  int error_pipe[2] = {-1, -1};
  if ((launch.output_to_pipe && pipe(output_pipe) != 0) ||
      (launch.errors_to_pipe && pipe(error_pipe) != 0)) {
    return;
  }
  output_ = output_pipe[0];
  errors_ = error_pipe[0];
  // Through the helper that makes the terminal the session's controlling one, where there is one.
  std::vector<std::string> words = {NUMBER_MENU_TERMINAL_COMMAND};
  words.insert(words.end(), launch.argv.begin(), launch.argv.end());
  std::vector<std::string> variables = launch.environment;
  const std::vector<char*> argv = spawn_helpers::pointers_to(words);
  const std::vector<char*> environment = spawn_helpers::pointers_to(variables);
  if (launch.non_blocking) {
    // A status flag of the open terminal, which the program shares with this process.
    fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK);
  }

  // A session of its own, whose controlling terminal is the one its first open of it makes (or the
  // helper's call, where that open does not); then the standard descriptors are this process's
  // open terminal, or the pipes.
  const char* const name = ptsname(master_);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, name != nullptr ? name : "", O_RDWR, 0);
  // Replaces the descriptor just opened by name: only this process's own open terminal carries the
  // O_NONBLOCK set above.
  posix_spawn_file_actions_adddup2(&actions, slave_, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output_pipe[1] >= 0 ? output_pipe[1] : slave_,
                                   STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error_pipe[1] >= 0 ? error_pipe[1] : slave_,
                                   STDERR_FILENO);
  // The program must not keep spare copies: with a reading end of its own output pipe, it would
  // never notice that the reader had gone. The test skips pipes not made (-1) and the standard
  // descriptors just set.
  for (const int fd :
       {master_, slave_, output_pipe[0], output_pipe[1], error_pipe[0], error_pipe[1]}) {
    if (fd > STDERR_FILENO) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  short flags = POSIX_SPAWN_SETSID;
  if (launch.blocked_signal != 0) {
    sigset_t blocked{};
    sigemptyset(&blocked);
    sigaddset(&blocked, launch.blocked_signal);
    posix_spawnattr_setsigmask(&attributes, &blocked);
    flags = static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK);
  }
  posix_spawnattr_setflags(&attributes, flags);
  pid_t spawned = -1;
  {
    const spawn_helpers::IgnoredSignal ignored(launch.ignored_signal);
    // An empty environment in the launch means this process's own is passed on, not that the
    // program gets none.
    if (posix_spawn(&spawned, argv.front(), &actions, &attributes, argv.data(),
                    launch.environment.empty() ? environ : environment.data()) == 0) {
      pid_ = spawned;
    }
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The writing end stays open here for `fill_output`; -1 keeps the loop below from closing it.
  // While it is open, the output pipe has no end of file.
  if (launch.output_fillable) {
    output_writer_ = output_pipe[1];
    output_pipe[1] = -1;
  }
  // Closed here so that the program's end also ends the pipes; otherwise reading the errors to
  // their end would wait forever.
  for (const int end : {output_pipe[1], error_pipe[1]}) {
    if (end >= 0) {
      close(end);
    }
  }
}

TerminalRun::~TerminalRun() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (const int fd : {master_, slave_, output_, output_writer_, errors_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

void TerminalRun::type(std::string_view keys) const {
  const ssize_t wrote = write(master_, keys.data(), keys.size());
  static_cast<void>(wrote);
}

void TerminalRun::send(int signal_number) const {
  // Only to the program this started: a pid of 0 or less would signal a whole group, or all.
  if (pid_ > 0 && !status_) {
    kill(pid_, signal_number);
  }
}

pid_t TerminalRun::foreground_group() const {
  // The master's side may ask for the foreground of the terminal it serves.
  return tcgetpgrp(master_);
}

// A negative number addresses the whole group. The check matters: a failed lookup gives -1, which
// negated would signal process 1, and 0 would signal this process's own group.
void TerminalRun::send_to_foreground(int signal_number) const {
  const pid_t group = foreground_group();
  if (group > 0) {
    kill(-group, signal_number);
  }
}

const std::string& TerminalRun::read_dialogue_until(std::string_view text) {
  return output_ >= 0 ? read_output_until(text) : read_until(text);
}

const std::string& TerminalRun::read_until(std::string_view text, std::size_t from) {
  ::read_until(master_, screen_, text, deadline, from);
  return screen_;
}

// Searches from `at` and moves it to the start of the match, not past it: on "ab ab" from 0,
// asking for "ab" twice gives 0 both times, so the caller steps on to find the second at 3.
// Without a match `at` is unchanged.
bool TerminalRun::shows(std::string_view text, std::size_t& at) {
  const std::size_t found = read_until(text, at).find(text, at);
  if (found == std::string::npos) {
    return false;
  }
  at = found;
  return true;
}

const std::string& TerminalRun::read_output_until(std::string_view text) {
  ::read_until(output_, output_text_, text, deadline);
  return output_text_;
}

std::string TerminalRun::errors() const {
  // Read to its end only once the program has ended: else the read would wait with it.
  if (!status_) {
    return "(the program is still running)";
  }
  return errors_ >= 0 ? read_all(errors_) : "";
}

void TerminalRun::fill_output() const {
  // Non-blocking only while it fills: the flag is the program's end's too.
  const int flags = fcntl(output_writer_, F_GETFL);
  fcntl(output_writer_, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'f');
  while (write(output_writer_, block.data(), block.size()) > 0) {
  }
  // A block may be refused while fewer than 4096 bytes are free, say 100; single bytes take up
  // that rest.
  while (write(output_writer_, block.data(), 1) > 0) {
  }
  fcntl(output_writer_, F_SETFL, flags);
}

// With the only reading end gone, the program's next write fails with EPIPE or raises SIGPIPE. The
// -1 also turns `read_dialogue_until` to the screen.
void TerminalRun::close_output() {
  close(output_);
  output_ = -1;
}

// Closing the master is what hangs up the terminal for the program. The -1 values keep the
// destructor from closing the numbers again.
void TerminalRun::hang_up() {
  close(slave_);
  close(master_);
  slave_ = -1;
  master_ = -1;
}

// A process can be waited for only once, so the status is kept for later calls. Reading between
// looks keeps the program from blocking on a full terminal, and the last read collects what it
// wrote just before ending.
std::optional<int> TerminalRun::status_after(std::chrono::milliseconds limit) {
  rusage usage{};
  if (!status_) {
    status_ = spawn_helpers::wait_until(pid_, 0, limit, usage, [this] { read_some(10); });
    if (status_) {
      processor_seconds_ = spawn_helpers::processor_seconds(usage);
    }
  }
  read_some(10);
  return status_;
}

bool TerminalRun::stopped_within(std::chrono::milliseconds limit) {
  rusage usage{};
  const std::optional<int> status =
      spawn_helpers::wait_until(pid_, WUNTRACED, limit, usage, [this] { read_some(10); });
  // WUNTRACED reports an end as well, and that reaps the process: the status must be kept here, as
  // no later wait could get it.
  if (status && !WIFSTOPPED(*status)) {
    status_ = status;
  }
  return status && WIFSTOPPED(*status);
}

termios TerminalRun::settings() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

void TerminalRun::set_settings(const termios& settings) const {
  tcsetattr(slave_, TCSANOW, &settings);
}

// Matches do not overlap: "aa" counts twice in "aaaa". `text` must not be empty, as the search
// advances by its length.
std::size_t TerminalRun::count_on_screen(std::string_view text) const {
  std::size_t count = 0;
  for (std::size_t at = screen_.find(text); at != std::string::npos;
       at = screen_.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

// Takes the unread input out of the terminal. Without ICANON an unfinished line can be read too,
// and with VMIN and VTIME at 0 a read returns at once when nothing is left. TCSANOW keeps the
// waiting input, and the settings found are put back.
std::string TerminalRun::left_for_next_reader() const {
  const termios now = settings();
  termios at_once = now;
  at_once.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  at_once.c_cc[VMIN] = 0;
  at_once.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &at_once);
  std::string left = read_all(slave_);
  tcsetattr(slave_, TCSANOW, &now);
  return left;
}

void TerminalRun::read_some(int timeout_ms) {
  // After a hang-up there is nothing to read, but the wait loops rely on this call to pause
  // between looks.
  if (master_ < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return;
  }
  ::read_some(master_, screen_, std::chrono::milliseconds(timeout_ms));
}

}  // namespace terminal_run
