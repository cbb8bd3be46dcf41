// Runs the built program on POSIX, through the emulator in a cross build, with the standard
// descriptors a test chooses.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "menu_texts.hpp"
#include "read_all.hpp"
#include "run_files.hpp"
#include "run_program.hpp"
#include "sealed_file.hpp"
#include "spawn_helpers.hpp"

using run_files::deadline;
using run_files::read_file;
using run_files::RunFiles;
using run_files::write_file;
namespace fs = std::filesystem;

namespace {

// Starts the program (its faulty twin, given a plan) with the given file actions applied, with an
// environment of the plan alone, SIGPIPE as asked and the given arguments, and returns its
// process id, or -1. The actions are used up.
pid_t spawn_number_menu(posix_spawn_file_actions_t& actions, bool sigpipe_ignored = false,
                        const std::vector<std::string>& arguments = {},
                        const std::string& faults = {}) {
  std::vector<std::string> command = program_command;
  std::vector<std::string> variables;
  if (!faults.empty()) {
#ifdef NUMBER_MENU_FAULTY_COMMAND
    command = faulty_program_command;
    variables.push_back("NUMBER_MENU_FAULTS=" + faults);
#else
    return -1;
#endif
  }
  command.insert(command.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = spawn_helpers::pointers_to(command);
  const std::vector<char*> envp = spawn_helpers::pointers_to(variables);
  // A default SIGPIPE is set to the default explicitly, whatever this test process was started
  // with.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  const spawn_helpers::IgnoredSignal ignored(sigpipe_ignored ? SIGPIPE : 0);
  if (!sigpipe_ignored) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The program's `fd` goes to `path`, created afresh.
void add_new_file(posix_spawn_file_actions_t& actions, int fd, const fs::path& path) {
  posix_spawn_file_actions_addopen(&actions, fd, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
}

// Writes what the pipe takes at once of `input` from `done` on, the pipe being non-blocking; false
// once the program no longer reads it.
bool feed(int fd, const std::string& input, std::size_t& done) {
  while (done < input.size()) {
    const ssize_t wrote = write(fd, input.data() + done, input.size() - done);
    if (wrote < 0) {
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// What a slow reader reads, after its pause, from `fd` (when not -1) as the program writes it.
struct SlowReader {
  int fd = -1;
  std::chrono::steady_clock::time_point from{};
  std::string read;

  void read_what_is_there() {
    if (fd < 0 || std::chrono::steady_clock::now() < from) {
      return;
    }
    char buffer[65536];
    for (ssize_t got = 0; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
      read.append(buffer, static_cast<std::size_t>(got));
    }
  }
};

// The wait status, or nothing when the program was still running at the deadline and was killed.
// Meanwhile `input` is fed into `feed_fd` (when not -1) as the program reads it, and `reader` reads
// what it writes. `usage` is the program's, once it has ended.
std::optional<int> wait_for(pid_t pid, int feed_fd = -1, const std::string& input = {},
                            SlowReader* reader = nullptr, rusage* usage = nullptr) {
  if (feed_fd >= 0) {
    fcntl(feed_fd, F_SETFL, fcntl(feed_fd, F_GETFL) | O_NONBLOCK);
  }
  // A program that stops reading must not end this process by SIGPIPE.
  const spawn_helpers::IgnoredSignal no_sigpipe(feed_fd >= 0 ? SIGPIPE : 0);
  std::size_t fed = 0;
  rusage ignored{};
  const std::optional<int> status =
      spawn_helpers::wait_until(pid, 0, deadline, usage != nullptr ? *usage : ignored, [&] {
        if (feed_fd >= 0 && !feed(feed_fd, input, fed)) {
          feed_fd = -1;
        }
        if (reader != nullptr) {
          reader->read_what_is_there();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(feed_fd >= 0 ? 1 : 5));
      });
  if (!status && pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (status && reader != nullptr) {
    reader->read_what_is_there();
  }
  return status;
}

// The high-water mark of the process's own memory since its exec.
long peak_memory_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

bool write_all(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno != EINTR) {
      return false;
    }
    done += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
  }
  return true;
}

}  // namespace

ProgramRun run_number_menu(const std::string& input, const RunSetup& setup) {
  ProgramRun run;
  const RunFiles files(fs::temp_directory_path(), getpid());
  write_file(files.in, input);

  // The input pipe is fed while the program runs, and its writing end stays open here until the
  // program has ended.
  int input_pipe[2] = {-1, -1};
  if (setup.in == StandardInput::open_pipe && pipe(input_pipe) != 0) {
    return run;
  }
  int output_pipe[2] = {-1, -1};
  const bool slow = setup.out == StandardOutput::slow_reader;
  if ((setup.out == StandardOutput::gone_reader || slow) && pipe(output_pipe) != 0) {
    return run;
  }
  SlowReader reader;
  if (slow) {
    // Both ends non-blocking: the program's writes fill the pipe and must wait for room.
    for (const int end : output_pipe) {
      fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    reader.fd = output_pipe[0];
    reader.from = std::chrono::steady_clock::now() + slow_reader_pause;
  } else if (output_pipe[0] >= 0) {
    close(output_pipe[0]);
  }
  // Opened here, so the program's reads move this process's offset too.
  const int shared_input =
      setup.in == StandardInput::shared_file ? open(files.in.c_str(), O_RDONLY) : -1;
  const int sealed_output = setup.out == StandardOutput::sealed ? sealed_file()
                            : setup.out == StandardOutput::room_for_the_first_prompt
                                ? sealed_file(menu_texts::number_prompt.size())
                                : -1;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  switch (setup.in) {
    case StandardInput::file:
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, files.in.c_str(), O_RDONLY, 0);
      break;
    case StandardInput::closed:
      posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
      break;
    case StandardInput::open_pipe:
      posix_spawn_file_actions_adddup2(&actions, input_pipe[0], STDIN_FILENO);
      posix_spawn_file_actions_addclose(&actions, input_pipe[1]);
      break;
    case StandardInput::directory:
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/", O_RDONLY, 0);
      break;
    case StandardInput::shared_file:
      posix_spawn_file_actions_adddup2(&actions, shared_input, STDIN_FILENO);
      break;
  }
  switch (setup.out) {
    case StandardOutput::file:
      add_new_file(actions, STDOUT_FILENO, files.out);
      break;
    case StandardOutput::full_device:
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
      break;
    case StandardOutput::closed:
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
      break;
    case StandardOutput::gone_reader:
    case StandardOutput::slow_reader:
      posix_spawn_file_actions_adddup2(&actions, output_pipe[1], STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&actions, output_pipe[0]);
      break;
    case StandardOutput::sealed:
    case StandardOutput::room_for_the_first_prompt:
      posix_spawn_file_actions_adddup2(&actions, sealed_output, STDOUT_FILENO);
      break;
  }
  add_new_file(actions, STDERR_FILENO, files.err);
  const pid_t pid =
      spawn_number_menu(actions, setup.sigpipe_ignored, setup.arguments, setup.faults);
  for (const int end : {input_pipe[0], output_pipe[1], sealed_output}) {
    if (end >= 0) {
      close(end);
    }
  }
  rusage usage{};
  const std::optional<int> status =
      pid < 0 ? std::nullopt : wait_for(pid, input_pipe[1], input, &reader, &usage);
  for (const int end : {input_pipe[1], reader.fd}) {
    if (end >= 0) {
      close(end);
    }
  }
  if (status) {
    run.processor_seconds = spawn_helpers::processor_seconds(usage);
    run.exited = WIFEXITED(*status);
    run.exit_code = run.exited ? WEXITSTATUS(*status) : -1;
    run.end_signal = WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
  } else {
    run.timed_out = pid >= 0;
  }
  if (shared_input >= 0) {
    run.input_left = read_all(shared_input);
    close(shared_input);
  }
  run.out = slow ? reader.read : read_file(files.out);
  run.err = read_file(files.err);
  return run;
}

// Resource usage reported at exit is no use here: the kernel carries the spawning process's peak
// across exec, so the test's own memory would be counted.
long peak_memory_kib_while_running(const std::string& input, const std::string& awaited) {
  int to_program[2];
  int from_program[2];
  if (pipe(to_program) != 0) {
    return -1;
  }
  if (pipe(from_program) != 0) {
    close(to_program[0]);
    close(to_program[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_program[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_program[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, to_program[1]);
  posix_spawn_file_actions_addclose(&actions, from_program[0]);
  const pid_t pid = spawn_number_menu(actions);
  close(to_program[0]);
  close(from_program[1]);
  long peak = -1;
  // The output stays far below a pipe's capacity, so writing all the input first cannot block.
  std::string output;
  if (pid > 0 && write_all(to_program[1], input) &&
      read_until(from_program[0], output, awaited, deadline)) {
    peak = peak_memory_kib(pid);
  }
  close(to_program[1]);
  close(from_program[0]);
  if (pid > 0) {
    wait_for(pid);
  }
  return peak;
}
