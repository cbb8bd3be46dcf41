// The Windows program as Explorer and a shell start it: in a console of its own, whose window
// closes with it, its last words stay until a key; Ctrl+C, at a prompt and during the pause, ends
// it with STATUS_CONTROL_C_EXIT; in a console it shares, nothing waits. A program of its own,
// started by `wine start /wait` under a virtual X display (tests/in-a-window), whose consoles call
// the control handler and are each a window's.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <string>

#include "case_table.hpp"
#include "run_program.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;

constexpr DWORD interrupted_status = 0xC000013AU;
// Long enough for the program to have ended, had it not waited.
constexpr DWORD still_waiting_ms = 1000;
constexpr DWORD deadline_ms = 20000;

// The key events of one character typed on a console: Enter as its carriage return, Ctrl+Z as 26.
void type_on(HANDLE input, const std::wstring& keys) {
  for (const wchar_t key : keys) {
    std::array<INPUT_RECORD, 2> events{};
    for (std::size_t at = 0; at < events.size(); ++at) {
      KEY_EVENT_RECORD& event = events.at(at).Event.KeyEvent;
      events.at(at).EventType = KEY_EVENT;
      event.bKeyDown = at == 0 ? TRUE : FALSE;
      event.wRepeatCount = 1;
      event.uChar.UnicodeChar = key;
      if (key == L'\r') {
        event.wVirtualKeyCode = VK_RETURN;
      } else if (key == 26) {
        event.wVirtualKeyCode = 'Z';
        event.dwControlKeyState = LEFT_CTRL_PRESSED;
      } else {
        event.wVirtualKeyCode = static_cast<WORD>(VkKeyScanW(key) & 0xFF);
      }
    }
    DWORD written = 0;
    WriteConsoleInputW(input, events.data(), static_cast<DWORD>(events.size()), &written);
  }
}

// This process's own console, where it has none since a test attached to another.
void have_own_console() {
  std::array<DWORD, 2> processes{};
  if (GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 0) {
    AllocConsole();
  }
}

// Pipes for the program's standard streams, in place of its console's: its input stays open, as
// this process holds its writing end, and its output is read here. Its ends are inherited only
// by the program, not by a console host that this process starts meanwhile.
class StreamPipes {
 public:
  StreamPipes() {
    CreatePipe(&input_, &feed_, nullptr, 0);
    CreatePipe(&reader_, &output_, nullptr, 0);
  }
  ~StreamPipes() {
    for (HANDLE handle : {input_, feed_, output_, reader_}) {
      if (handle != nullptr) {
        CloseHandle(handle);
      }
    }
  }
  StreamPipes(const StreamPipes&) = delete;
  StreamPipes& operator=(const StreamPipes&) = delete;

  // The program's ends, given to it; closed here once it has them.
  void hand_over(STARTUPINFOA& startup) const {
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = input_;
    startup.hStdOutput = output_;
    startup.hStdError = output_;
  }
  void handed_over() {
    CloseHandle(input_);
    CloseHandle(output_);
    input_ = nullptr;
    output_ = nullptr;
  }
  // The output filled up before the program starts, so that its first write waits for a reader.
  void fill_output() const {
    DWORD no_wait = PIPE_READMODE_BYTE | PIPE_NOWAIT;
    SetNamedPipeHandleState(output_, &no_wait, nullptr, nullptr);
    const std::string block(4096, 'f');
    for (DWORD written = 1; written != 0;) {
      written = 0;
      WriteFile(output_, block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
    }
    for (DWORD written = 1; written != 0;) {
      written = 0;
      WriteFile(output_, block.data(), 1, &written, nullptr);
    }
    DWORD wait = PIPE_READMODE_BYTE | PIPE_WAIT;
    SetNamedPipeHandleState(output_, &wait, nullptr, nullptr);
  }
  void feed(const std::string& text) const {
    DWORD written = 0;
    WriteFile(feed_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  // Whether `text` has come on the output within `milliseconds`.
  bool shows_within(const std::string& text, DWORD milliseconds) {
    return read_for(milliseconds, [&] { return read_.find(text) != std::string::npos; });
  }
  // Whether the output has ended within `milliseconds`: every writer of it gone.
  bool ends_within(DWORD milliseconds) {
    return read_for(milliseconds, [] { return false; });
  }

 private:
  // Reads what comes until `done` or the time is up; true when done, or when the output ended.
  template <typename Done>
  bool read_for(DWORD milliseconds, Done done) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (!done()) {
      DWORD available = 0;
      if (PeekNamedPipe(reader_, nullptr, 0, nullptr, &available, nullptr) == 0) {
        return true;
      }
      if (available == 0) {
        if (GetTickCount64() >= end) {
          return false;
        }
        Sleep(10);
        continue;
      }
      std::array<char, 4096> bytes{};
      DWORD got = 0;
      ReadFile(reader_, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
      read_.append(bytes.data(), got);
    }
    return true;
  }

  HANDLE input_ = nullptr;
  HANDLE feed_ = nullptr;
  HANDLE output_ = nullptr;
  HANDLE reader_ = nullptr;
  std::string read_;
};

// number-menu.exe started with `arguments`, in a console of its own as Explorer starts it, or in
// this process's, as a shell does; its standard streams the console's, or `pipes`.
class ConsoleRun {
 public:
  ConsoleRun(const std::string& arguments, bool own_console, StreamPipes* pipes = nullptr)
      : own_console_(own_console) {
    if (!own_console) {
      have_own_console();
    }
    std::string command_line = program_command.front() + (arguments.empty() ? "" : " ") + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (pipes != nullptr) {
      pipes->hand_over(startup);
    }
    started_ = CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, pipes != nullptr,
                              own_console ? CREATE_NEW_CONSOLE : 0, nullptr, nullptr, &startup,
                              &process_) != 0;
    if (pipes != nullptr) {
      pipes->handed_over();
    }
  }
  ~ConsoleRun() {
    if (started_) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 1);
      }
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
  }
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  bool started() const {
    return started_;
  }
  // Keys typed on the program's console; on one of its own, this process is attached to it only
  // for as long as that takes, and the program held still meanwhile, so that it is alone there
  // again when it looks.
  void type(const std::wstring& keys) {
    SuspendThread(process_.hThread);
    on_its_console([&](HANDLE input) { type_on(input, keys); });
    ResumeThread(process_.hThread);
  }
  // Ctrl+C on the program's console: the control event for every process there, this one
  // excepted.
  void control_c() {
    on_its_console([](HANDLE /*input*/) { GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0); });
  }
  // Ended from outside, at once, as taskkill /f or Task Manager ends it.
  void kill() const {
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, deadline_ms);
  }
  bool still_running_after(DWORD milliseconds) const {
    return WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_TIMEOUT;
  }
  // Its exit code once it has ended, or STILL_ACTIVE at the deadline.
  DWORD exit_code() const {
    WaitForSingleObject(process_.hProcess, deadline_ms);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  template <typename Use>
  void on_its_console(Use use) {
    if (own_console_) {
      FreeConsole();
      if (AttachConsole(process_.dwProcessId) == 0) {
        ADD_FAILURE() << "cannot attach to the program's console: " << GetLastError();
        return;
      }
    }
    HANDLE input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    use(input);
    CloseHandle(input);
    if (own_console_) {
      FreeConsole();
    }
  }

  bool own_console_;
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

struct LastWordsCase {
  std::string name;
  std::string arguments;
  std::wstring typed;  // before its last words; then a key ends the wait for it
  DWORD status;
  bool control_c = false;  // Ctrl+C ends that wait, not a key
};

class AloneInItsWindow : public testing::TestWithParam<LastWordsCase> {};

// Started from Explorer, the program is alone on a console that closes with it: however it ends
// but after choice 8's pause or by Ctrl+C, it waits for a key, so that its last words can be read.
TEST_P(AloneInItsWindow, KeepsItsLastWordsUntilAKey) {
  const LastWordsCase& c = GetParam();
  ConsoleRun run(c.arguments, true);
  ASSERT_TRUE(run.started());
  if (!c.typed.empty()) {
    ASSERT_TRUE(run.still_running_after(still_waiting_ms)) << "it did not wait at its prompt";
    run.type(c.typed);
  }
  EXPECT_TRUE(run.still_running_after(still_waiting_ms)) << "the window would have closed";
  if (c.control_c) {
    run.control_c();
  } else {
    run.type(L"k");
  }
  EXPECT_EQ(run.exit_code(), c.status);
}

const LastWordsCase last_words[] = {
    // Explorer gives a file dropped on the program as its one argument, which it refuses.
    {"ADroppedFile", "C:\\Users\\someone\\input.txt", L"", 2},
    {"Help", "--help", L"", 0},
    {"TheEndOfTheInput", "", L"\x1a\r", 0},
    {"ChoiceEightsPause", "", L"5 8\r", 0},
    // Ctrl+C at that wait ends the run as at a prompt, whatever was decided before it.
    {"ADroppedFileThenCtrlC", "C:\\Users\\someone\\input.txt", L"", interrupted_status, true},
    {"TheEndOfTheInputThenCtrlC", "", L"\x1a\r", interrupted_status, true},
};
INSTANTIATE_TEST_SUITE_P(Explorer, AloneInItsWindow, testing::ValuesIn(last_words), NameOfCase());

// Ctrl+C at a prompt ends the run at once, with the status of every console program it ends.
TEST(CtrlC, AtAPromptEndsTheRun) {
  ConsoleRun run("", true);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.still_running_after(still_waiting_ms));
  run.control_c();
  EXPECT_EQ(run.exit_code(), interrupted_status);
}

// Ctrl+C during choice 8's pause, whatever moment its handler takes: never status 0.
TEST(CtrlC, DuringThePauseEndsTheRunEveryTime) {
  for (int round = 0; round < 5; ++round) {
    ConsoleRun run("", true);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.still_running_after(still_waiting_ms));
    run.type(L"5 8\r");
    ASSERT_TRUE(run.still_running_after(still_waiting_ms)) << "no pause, round " << round;
    run.control_c();
    EXPECT_EQ(run.exit_code(), interrupted_status) << "round " << round;
  }
}

// Its input a pipe that stays open, the pause waits for a byte of it; Ctrl+C on the console ends
// the run all the same, as it ends every console program.
TEST(CtrlC, DuringThePauseOverAPipeEndsTheRun) {
  StreamPipes pipes;
  pipes.feed("5 8\n");
  ConsoleRun run("", true, &pipes);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(pipes.shows_within("Press any key", deadline_ms)) << "no pause";
  ASSERT_TRUE(run.still_running_after(still_waiting_ms)) << "the pause did not wait";
  run.control_c();
  EXPECT_EQ(run.exit_code(), interrupted_status);
}

// Its output a pipe that nobody reads, the program waits to write its first prompt: Ctrl+C then,
// before its first read, ends it all the same.
TEST(CtrlC, BeforeTheFirstReadEndsTheRun) {
  StreamPipes pipes;
  pipes.fill_output();
  ConsoleRun run("", true, &pipes);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.still_running_after(still_waiting_ms)) << "the write did not wait";
  run.control_c();
  EXPECT_EQ(run.exit_code(), interrupted_status);
}

// Ended from outside during the pause, the program takes the pause's cmd.exe with it: nothing of
// it is left to hold the output open, so its reader sees the end.
TEST(KilledAtThePause, LeavesNothingBehind) {
  StreamPipes pipes;
  pipes.feed("5 8\n");
  ConsoleRun run("", false, &pipes);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(pipes.shows_within("Press any key", deadline_ms)) << "no pause";
  run.kill();
  EXPECT_TRUE(pipes.ends_within(3000)) << "the pause outlived the program";
}

// In Command Prompt or PowerShell the console is the shell's, and stays: nothing waits.
TEST(InAShell, NothingWaits) {
  for (const std::string arguments : {"--help", ""}) {
    ConsoleRun run(arguments, false);
    ASSERT_TRUE(run.started());
    if (arguments.empty()) {
      run.type(L"\x1a\r");
    }
    EXPECT_FALSE(run.still_running_after(still_waiting_ms * 3)) << "it waited: " << arguments;
    EXPECT_EQ(run.exit_code(), 0U);
  }
}

// This process takes part in the Ctrl+C it sends, and lives on.
BOOL WINAPI outlive_control_event(DWORD /*event*/) {
  return TRUE;
}

}  // namespace

// Its report is GoogleTest's XML (--gtest_output): its own console is a window nobody reads, and
// one it leaves to attach to another.
int main(int argc, char** argv) {
  SetConsoleCtrlHandler(outlive_control_event, TRUE);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
