#include "run_program.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Files rather than pipes: no deadlock however much the program reads or writes.
struct RunFiles {
  fs::path in, out, err;
  RunFiles() {
    static std::atomic<int> counter{0};
#ifdef _WIN32
    // Relative names: the command interpreter needs no quoting for them.
    const fs::path dir = ".";
    const int process_id = _getpid();
#else
    const fs::path dir = fs::temp_directory_path();
    const int process_id = getpid();
#endif
    // Tests run in parallel processes, so the names carry the process.
    const std::string stem =
        "number-menu-run-" + std::to_string(process_id) + "-" + std::to_string(++counter);
    in = dir / (stem + ".in");
    out = dir / (stem + ".out");
    err = dir / (stem + ".err");
  }
  ~RunFiles() {
    std::error_code ignored;
    fs::remove(in, ignored);
    fs::remove(out, ignored);
    fs::remove(err, ignored);
  }
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;
};

}  // namespace

std::string without_carriage_returns(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      result += text[i];
    }
  }
  return result;
}

#ifdef _WIN32

ProgramRun run_number_menu(const std::string& input, StandardInput mode) {
  ProgramRun run;
  if (mode == StandardInput::closed) {
    return run;
  }
  const RunFiles files;
  write_file(files.in, input);
  const std::string command = std::string(NUMBER_MENU_EXE) + " <" + files.in.filename().string() +
                              " >" + files.out.filename().string() + " 2>" +
                              files.err.filename().string();
  run.exit_code = std::system(command.c_str());
  run.exited = true;
  run.out = read_file(files.out);
  run.err = read_file(files.err);
  return run;
}

#else

namespace {

// Starts the program with the given file actions applied, with an empty environment, and
// returns its process id, or -1. The actions are used up.
pid_t spawn_number_menu(posix_spawn_file_actions_t& actions) {
  char program[] = NUMBER_MENU_EXE;
  char* const argv[] = {program, nullptr};
  char* const envp[] = {nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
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

// Reads until the output ends with `awaited`; false on end of output or after 10 s of silence.
bool read_until(int fd, const std::string& awaited) {
  std::string out;
  pollfd ready{fd, POLLIN, 0};
  while (!out.ends_with(awaited)) {
    char buffer[4096];
    if (poll(&ready, 1, 10000) <= 0) {
      return false;
    }
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace

ProgramRun run_number_menu(const std::string& input, StandardInput mode) {
  ProgramRun run;
  const RunFiles files;
  write_file(files.in, input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (mode == StandardInput::closed) {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, files.in.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, files.out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, files.err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = spawn_number_menu(actions);
  if (pid < 0) {
    return run;
  }
  const int status = wait_for(pid);
  run.exited = WIFEXITED(status);
  run.exit_code = run.exited ? WEXITSTATUS(status) : -1;
  run.out = read_file(files.out);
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
  if (pid > 0 && write_all(to_program[1], input) && read_until(from_program[0], awaited)) {
    peak = peak_memory_kib(pid);
  }
  close(to_program[1]);
  close(from_program[0]);
  if (pid > 0) {
    wait_for(pid);
  }
  return peak;
}

#endif
