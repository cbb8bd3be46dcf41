// Runs the built program on Windows (under wine, in these tests), started directly with the
// standard handles a test chooses.
#include <windows.h>

#include <process.h>

#include <chrono>
#include <string>

#include "run_files.hpp"
#include "run_program.hpp"

using run_files::deadline;
using run_files::read_file;
using run_files::RunFiles;
using run_files::write_file;
namespace fs = std::filesystem;

namespace {

// A handle the program inherits, or none.
HANDLE inheritable(const fs::path& path, DWORD access, DWORD creation) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, creation,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

void close_handle(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
  }
}

}  // namespace

// Started directly, not through the command interpreter, so its standard handles are exactly the
// ones given here. /dev/full and an input pipe left open have no counterpart in these tests.
ProgramRun run_number_menu(const std::string& input, const RunSetup& setup) {
  ProgramRun run;
  if (setup.in != StandardInput::file && setup.in != StandardInput::closed &&
      setup.in != StandardInput::open_pipe) {
    return run;
  }
  if (setup.out == StandardOutput::full_device || setup.out == StandardOutput::sealed ||
      setup.out == StandardOutput::room_for_the_first_prompt ||
      setup.out == StandardOutput::slow_reader || !setup.faults.empty()) {
    return run;
  }
  const RunFiles files(".", _getpid());
  write_file(files.in, input);
  HANDLE in = nullptr;
  HANDLE out = nullptr;
  HANDLE feed = nullptr;  // the input pipe's writing end, held open here
  if (setup.in == StandardInput::file) {
    in = inheritable(files.in, GENERIC_READ, OPEN_EXISTING);
  } else if (setup.in == StandardInput::open_pipe) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Large enough for every input the tests hold open, so writing it all first cannot block.
    if (CreatePipe(&in, &feed, &inherit, 65536) == 0) {
      return run;
    }
    SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);
    DWORD wrote = 0;
    WriteFile(feed, input.data(), static_cast<DWORD>(input.size()), &wrote, nullptr);
  }
  if (setup.out == StandardOutput::file) {
    out = inheritable(files.out, GENERIC_WRITE, CREATE_ALWAYS);
  } else if (setup.out == StandardOutput::gone_reader) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader = nullptr;
    if (CreatePipe(&reader, &out, &inherit, 0) != 0) {
      CloseHandle(reader);
    }
  }
  HANDLE err = inheritable(files.err, GENERIC_WRITE, CREATE_ALWAYS);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // The tests' arguments have no blanks or quotes to escape.
  const std::string& program = program_command.front();
  std::string command_line = program;
  for (const std::string& argument : setup.arguments) {
    command_line += " " + argument;
  }
  const bool started = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &process) != 0;
  close_handle(in);
  close_handle(out);
  close_handle(err);
  if (!started) {
    close_handle(feed);
    return run;
  }
  if (feed != nullptr && setup.input_held_open.count() > 0) {
    const auto held = static_cast<DWORD>(setup.input_held_open.count());
    run.outlived_open_input = WaitForSingleObject(process.hProcess, held) == WAIT_TIMEOUT;
    close_handle(feed);
    feed = nullptr;
  }
  const auto limit = static_cast<DWORD>(std::chrono::milliseconds(deadline).count());
  if (WaitForSingleObject(process.hProcess, limit) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    run.timed_out = true;
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exited = true;
    run.exit_code = static_cast<int>(code);
  }
  close_handle(feed);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  run.out = read_file(files.out);
  run.err = read_file(files.err);
  return run;
}
