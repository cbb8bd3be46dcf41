// The console's descriptors on Windows: the C runtime's, in text mode, so a line end is written
// as CR LF and a Ctrl-Z byte ends redirected input, as every console program there does.
#include "console_windows.hpp"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "console.hpp"

namespace number_menu {

namespace {

// What the control handler shares with the run, set up at the program's start: whether Ctrl+C or
// Ctrl+Break came, whether the run has taken it to end itself (both events that stay set), and
// whether a read of the console is under way.
HANDLE control_event = nullptr;
HANDLE event_taken = nullptr;
volatile LONG console_read = 0;

// Ctrl+C and Ctrl+Break are noted, and end the run. Where the run takes the event within the
// moment (at the console read it cancelled, at the next read, at the end of a pause), the run
// ends itself, as at the end of its input, with the status of Ctrl+C. Else the handler ends it,
// with the same status, as the system's default does: its input no console, its output a pipe
// that waits for a reader, or a console read that the event did not cancel (one another program
// sent, or wine's console), whose prompt's line it ends, as the read would have.
BOOL WINAPI note_control_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    return FALSE;
  }
  SetEvent(control_event);
  const auto moment = static_cast<DWORD>(control_event_moment.count());
  if (WaitForSingleObject(event_taken, moment) != WAIT_OBJECT_0) {
    if (InterlockedCompareExchange(&console_read, 0, 0) != 0) {
      DWORD written = 0;
      WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "\r\n", 2, &written, nullptr);
    }
    ExitProcess(interrupted_status);
  }
  return TRUE;
}

bool is_console(int descriptor) {
  DWORD mode = 0;
  // The runtime gives a descriptor's handle as an integer.
  auto* const handle =
      reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));  // NOLINT(performance-no-int-to-ptr)
  return GetConsoleMode(handle, &mode) != 0;
}

// The runtime's calls take an unsigned int count.
unsigned int chunk(std::size_t size) {
  return size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
}

}  // namespace

void take_control_events() {
  control_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  event_taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(note_control_event, TRUE);
}

bool control_event_within(std::chrono::milliseconds moment) {
  const auto milliseconds = static_cast<DWORD>(moment.count());
  if (control_event == nullptr ||
      WaitForSingleObject(control_event, milliseconds) != WAIT_OBJECT_0) {
    return false;
  }
  SetEvent(event_taken);
  return true;
}

Transfer read_descriptor(int descriptor, char* data, std::size_t size) {
  const bool from_console = is_console(descriptor);
  // Ctrl+C while the program wrote: the read it would have cancelled is not begun.
  if (from_console && control_event_within(std::chrono::milliseconds(0))) {
    return {0, 0, true};
  }
  InterlockedExchange(&console_read, from_console ? 1 : 0);
  const int got = _read(descriptor, data, chunk(size));
  InterlockedExchange(&console_read, 0);
  if (got < 0) {
    return {0, errno};
  }
  if (got == 0 && from_console && control_event_within(control_event_moment)) {
    return {0, 0, true};
  }
  return {static_cast<std::size_t>(got), 0};
}

Transfer write_descriptor(int descriptor, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const int wrote = _write(descriptor, data + done, chunk(size - done));
    if (wrote < 0) {
      // The runtime calls a pipe whose reader has gone EINVAL; the system says what it was. A
      // named pipe whose other end has gone says ERROR_PIPE_NOT_CONNECTED, as wine does for a
      // Unix pipe.
      const int error = errno;
      const unsigned long system_error = _doserrno;
      const bool reader_gone = system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
                               system_error == ERROR_PIPE_NOT_CONNECTED;
      return {done, reader_gone ? EPIPE : error};
    }
    // Nothing moved and nothing said: tried again, it would spin.
    if (wrote == 0) {
      return {done, EIO};
    }
    done += static_cast<std::size_t>(wrote);
  }
  return {done, 0};
}

// Text mode makes the bytes read differ from the file's: an offset worked out from them would be
// wrong, so nothing is given back.
void seek_back(int /*descriptor*/, std::size_t /*bytes*/) {}

}  // namespace number_menu
