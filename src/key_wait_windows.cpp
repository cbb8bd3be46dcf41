// The end-of-run wait on Windows: the pause of the system's own command interpreter.
#include <windows.h>

#include <array>
#include <cwchar>

#include "console_windows.hpp"
#include "key_wait.hpp"

namespace number_menu {

namespace {

// cmd.exe from the system's folder, not the one COMSPEC names or the current folder holds, and
// without the AutoRun commands a user may have set (/d), started in the system's folder too, so
// that a network share as the current folder makes it say nothing first. It shares the console,
// writes its own prompt and waits for a key; its result does not matter. It runs in a job that
// ends with the program, so that a program ended from outside during the pause (taskkill, Task
// Manager, a build tool's time-out) takes the pause with it, which would else hold its output
// open and take its next input; where the system refuses a job inside the program's own (before
// Windows 8), it runs without one.
void pause() {
  constexpr std::wstring_view name = L"\\cmd.exe";
  std::array<wchar_t, MAX_PATH + 1> path{};
  const UINT folder = GetSystemDirectoryW(path.data(), MAX_PATH);
  if (folder == 0 || folder + name.size() >= path.size()) {
    return;
  }
  const std::wstring_view system_folder(path.data(), folder);
  std::array<wchar_t, MAX_PATH + 1> current_folder{};
  std::wmemcpy(current_folder.data(), system_folder.data(), system_folder.size());
  std::wmemcpy(path.data() + folder, name.data(), name.size());
  std::array<wchar_t, 20> command_line{L"cmd.exe /d /c pause"};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (CreateProcessW(path.data(), command_line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                     nullptr, current_folder.data(), &startup, &process) == 0) {
    return;
  }
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job != nullptr && SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                                sizeof limits) != 0) {
    AssignProcessToJobObject(job, process.hProcess);
  }
  ResumeThread(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (job != nullptr) {
    CloseHandle(job);
  }
}

}  // namespace

void wait_for_key(int /*input*/, int /*output*/, FailureRecord& record) {
  pause();
  // Ctrl+C or Ctrl+Break at the pause ends the run as at a prompt, its handler maybe after cmd.
  if (control_event_within(control_event_moment)) {
    record.note(Failed::interrupted, 0);
  }
}

// Only where the program is alone on its console (started from Explorer, whose window closes with
// it), and only where the pause after choice 8 did not run and Ctrl+C did not end it. Ctrl+C at
// this pause ends the run as at the other.
bool keep_last_words_on_screen(bool pause_ran, Failed failed) {
  std::array<DWORD, 2> processes{};
  const DWORD count = GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size()));
  if (count != 1 || pause_ran || failed == Failed::interrupted) {
    return false;
  }
  pause();
  return control_event_within(control_event_moment);
}

}  // namespace number_menu
