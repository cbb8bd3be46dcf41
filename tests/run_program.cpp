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
#include <spawn.h>
#include <sys/resource.h>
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
  char program[] = NUMBER_MENU_EXE;
  char* const argv[] = {program, nullptr};
  char* const envp[] = {nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return run;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.exited = WIFEXITED(status);
  run.exit_code = run.exited ? WEXITSTATUS(status) : -1;
  run.peak_rss_kib = usage.ru_maxrss;
  run.out = read_file(files.out);
  run.err = read_file(files.err);
  return run;
}

#endif
