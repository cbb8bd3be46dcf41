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

// What the control handler shares with the reads: whether Ctrl+C or Ctrl+Break came, and whether
// a read of the console is under way.
volatile LONG control_event = 0;
volatile LONG console_read = 0;

bool control_event_within(std::chrono::milliseconds moment);

// Ctrl+C and Ctrl+Break are noted, and the read they cancel ends the run. With its input not a
// console, nothing is cancelled, and the system's default ends the program at once. A console
// read that the event does not cancel (one another program sent, or wine's console) would wait
// on: then the run ends here, after the prompt's line end, as the read would have ended it.
BOOL WINAPI note_control_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    return FALSE;
  }
  InterlockedExchange(&control_event, 1);
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) == 0) {
    return FALSE;
  }
  const auto end = std::chrono::steady_clock::now() + control_event_moment;
  while (InterlockedCompareExchange(&console_read, 0, 0) != 0) {
    if (std::chrono::steady_clock::now() >= end) {
      DWORD written = 0;
      WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "\r\n", 2, &written, nullptr);
      ExitProcess(interrupted_status);
    }
    Sleep(1);
  }
  return TRUE;
}

bool control_event_within(std::chrono::milliseconds moment) {
  const auto end = std::chrono::steady_clock::now() + moment;
  while (InterlockedCompareExchange(&control_event, 0, 0) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    Sleep(1);
  }
  return true;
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

bool control_event_came() {
  return control_event_within(std::chrono::milliseconds(0));
}

bool control_event_in_the_moment() {
  return control_event_within(control_event_moment);
}

Transfer read_descriptor(int descriptor, char* data, std::size_t size) {
  static const bool handled = SetConsoleCtrlHandler(note_control_event, TRUE) != 0;
  static_cast<void>(handled);
  const bool from_console = is_console(descriptor);
  // Ctrl+C while the program wrote: the read it would have cancelled is not begun.
  if (from_console && control_event_came()) {
    return {0, 0, true};
  }
  InterlockedExchange(&console_read, from_console ? 1 : 0);
  const int got = _read(descriptor, data, chunk(size));
  InterlockedExchange(&console_read, 0);
  if (got < 0) {
    return {0, errno};
  }
  if (got == 0 && from_console && control_event_in_the_moment()) {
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
