#pragma once

// The one record of what failed in a run, which the entry reports from.
namespace number_menu {

enum class Failed {
  nothing,
  reading,           // standard input could not be read, a terminal that has gone included
  writing,           // standard output could not be written
  setting_terminal,  // the end-of-run wait could not set its terminal
  utf16_input,       // standard input begins with a UTF-16 byte-order mark
  interrupted,       // Ctrl+C or Ctrl+Break cancelled a read from a Windows console
};

// STATUS_CONTROL_C_EXIT, the status of a Windows program that Ctrl+C or Ctrl+Break ended.
constexpr unsigned int interrupted_status = 0xC000013AU;

struct Failure {
  Failed what = Failed::nothing;
  int error = 0;  // the system's error number, where the system gave one
};

// Keeps the first failure noted: what follows from it, such as the line end written after a
// failed read to a terminal that has gone, is not the run's failure.
class FailureRecord {
 public:
  void note(Failed what, int error) {
    if (first_.what == Failed::nothing) {
      first_ = {what, error};
    }
  }
  const Failure& first() const {
    return first_;
  }

 private:
  Failure first_;
};

}  // namespace number_menu
