// The end-of-run wait on a POSIX terminal: one key press, not echoed. The terminal has the wait's
// own settings only while the program's process group has it, and the ones found are put back on
// every way out. The signal handlers only note what came; the signals they note are held off but
// inside the wait's own waits, and ordinary code acts on them: the terminal put back, then the
// signal's own action, coming back after a stop.
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <string_view>

#include "console.hpp"
#include "key_wait.hpp"
#include "text_output.hpp"

namespace number_menu {

namespace {

// Above every system's highest signal number (FreeBSD's real-time signals reach 126, Linux's 64):
// the numbers a system does not have refuse to be asked about, and are left alone.
constexpr int highest_signal = 128;

// What the handlers note: the first signal caught, and whether the program has been continued.
volatile std::sig_atomic_t noted_signal = 0;
volatile std::sig_atomic_t noted_continue = 0;

extern "C" void note_signal(int signal_number) {
  if (noted_signal == 0) {
    noted_signal = signal_number;
  }
}

extern "C" void note_continue(int /*signal_number*/) {
  noted_continue = 1;
}

timespec timespec_of(std::chrono::nanoseconds time) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
  // Both fields' widths differ between systems (a 32-bit time_t, a 32-bit long).
  timespec converted{};
  converted.tv_sec = static_cast<std::time_t>(seconds.count());
  converted.tv_nsec = static_cast<long>((time - seconds).count());
  return converted;
}

// A wait for `descriptor`, at most `time`, with `mask` meanwhile.
Readiness wait_at_most(int descriptor, bool to_write, std::chrono::nanoseconds time,
                       const sigset_t& mask, int& error) {
  const timespec timeout = timespec_of(time);
  return wait_for(descriptor, to_write, &timeout, &mask, error);
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The terminal's settings during the wait: the ones found, put back on every way out, and the
// wait's own, as the terminal took them.
class Terminal {
 public:
  Terminal(int descriptor, const termios& found)
      : descriptor_(descriptor), found_(found), own_(found) {}

  int descriptor() const {
    return descriptor_;
  }

  // Whether the program is a job in the background of its terminal, which it must then leave to
  // the shell. A terminal that is not the controlling one has no jobs.
  bool in_background() const {
    const pid_t foreground = tcgetpgrp(descriptor_);
    return foreground != -1 && foreground != getpgrp();
  }

  // The wait's own settings, derived from those found: 0, or the error. Whatever the terminal was
  // left with (`stty min 0`, say), a read waits for one byte. Without flow control, Ctrl-S and
  // Ctrl-Q are keys too; without the extensions, so are Ctrl-V and Ctrl-O, which some systems act
  // on even outside line mode.
  int set_own() {
    own_ = found_;
    own_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    own_.c_iflag &= ~static_cast<tcflag_t>(IXON);
    own_.c_cc[VMIN] = 1;
    own_.c_cc[VTIME] = 0;
    if (tcsetattr(descriptor_, TCSANOW, &own_) != 0) {
      return errno;
    }
    static_cast<void>(tcgetattr(descriptor_, &own_));
    return 0;
  }

  // After a stop in the foreground, settings that are not the wait's own are the person's or the
  // shell's, changed while the program was stopped: those are the ones to put back. In the
  // background they are the shell's, and none of the person's.
  void adopt_changes_made_while_stopped() {
    termios now{};
    if (!in_background() && tcgetattr(descriptor_, &now) == 0 && !same_settings(now, own_)) {
      found_ = now;
    }
  }

  // The one put-back, for every way out: from the foreground the settings found; from the
  // background (the shell took the terminal back) only while the terminal still has the wait's
  // own, which the shell has then not replaced. SIGTTOU is held off or ignored meanwhile, so that
  // setting it from there neither stops the program nor is refused. Safe in a signal handler.
  void put_back() const {
    termios now{};
    if (!in_background() || (tcgetattr(descriptor_, &now) == 0 && same_settings(now, own_))) {
      static_cast<void>(tcsetattr(descriptor_, TCSANOW, &found_));
    }
  }

 private:
  int descriptor_;
  termios found_;
  termios own_;
};

// The terminal for the one handler that acts: a fault in the wait's own code puts it back before
// the program ends by it.
const Terminal* terminal_for_a_fault = nullptr;

extern "C" void put_back_before_the_fault(int signal_number) {
  if (terminal_for_a_fault != nullptr) {
    terminal_for_a_fault->put_back();
  }
  // Its action is the default again (SA_RESETHAND): on the way out of here it ends the program.
  static_cast<void>(raise(signal_number));
}

bool is_fault(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
         signal_number == SIGILL;
}

// The signals the wait catches: every one whose default action ends or stops the program, and
// the continue after any stop.
bool caught_during_wait(int signal_number) {
  switch (signal_number) {
    case SIGKILL:  // cannot be caught
    case SIGSTOP:
    case SIGCHLD:  // ignored by default
    case SIGURG:
#ifdef SIGWINCH
    case SIGWINCH:
#endif
#ifdef SIGINFO
    case SIGINFO:  // BSD's Ctrl-T
#endif
      return false;
    default:
      return true;
  }
}

// The signals for the length of the wait: those it catches are noted, and held off but inside the
// wait's waits; a signal that was ignored stays ignored, and one the launcher blocked stays
// blocked. The earlier actions and mask come back at the end.
class Signals {
 public:
  explicit Signals(const Terminal& terminal) {
    noted_signal = 0;
    noted_continue = 0;
    terminal_for_a_fault = &terminal;
    sigset_t held{};
    sigemptyset(&held);
    for (int signal_number = 1; signal_number <= highest_signal; ++signal_number) {
      const auto at = static_cast<std::size_t>(signal_number);
      // Numbers the system has not, or keeps for its C library, refuse and stay as they are.
      if (caught_during_wait(signal_number) &&
          sigaction(signal_number, nullptr, &previous_.at(at)) == 0 &&
          previous_.at(at).sa_handler != SIG_IGN) {
        caught_.at(at) = catch_signal(signal_number);
        if (caught_.at(at) && !is_fault(signal_number)) {
          sigaddset(&held, signal_number);
        }
      }
    }
    sigprocmask(SIG_BLOCK, &held, &previous_mask_);
    // A continue is taken inside the waits even where the launcher blocked it, so none is missed.
    waiting_mask_ = previous_mask_;
    sigdelset(&waiting_mask_, SIGCONT);
  }
  ~Signals() {
    for (int signal_number = 1; signal_number <= highest_signal; ++signal_number) {
      const auto at = static_cast<std::size_t>(signal_number);
      if (caught_.at(at)) {
        // The action found was valid, so putting it back cannot fail.
        static_cast<void>(sigaction(signal_number, &previous_.at(at), nullptr));
      }
    }
    // What came meanwhile now takes its own action.
    sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
    terminal_for_a_fault = nullptr;
  }
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  const sigset_t& waiting_mask() const {
    return waiting_mask_;
  }

  // Lets what came while the signals were held off reach the handlers.
  void let_through() const {
    sigset_t held{};
    sigprocmask(SIG_SETMASK, &waiting_mask_, &held);
    sigprocmask(SIG_SETMASK, &held, nullptr);
  }

  // The first signal noted since the last time this was asked, or 0.
  static int take_noted() {
    const int signal_number = noted_signal;
    noted_signal = 0;
    return signal_number;
  }

  // Whether the program has been continued since the last time this was asked.
  static bool continued_since_asked() {
    const bool came = noted_continue != 0;
    noted_continue = 0;
    return came;
  }

  // Whether a stop by `signal_number` can reach the program: it is neither ignored nor blocked.
  bool can_stop_by(int signal_number) const {
    return caught_.at(static_cast<std::size_t>(signal_number)) &&
           sigismember(&previous_mask_, signal_number) == 0;
  }

  // Takes the default action of `signal_number`, sent to the whole process group (as the terminal
  // sends a stop) or to the program alone. Only a stop comes back: continued, or discarded where
  // the system cannot stop the program (in an orphaned process group). The next one is caught too.
  void take_default_action(int signal_number, bool whole_group) {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    const bool caught = caught_.at(static_cast<std::size_t>(signal_number));
    if (caught) {
      static_cast<void>(sigaction(signal_number, &by_default, nullptr));
    }
    static_cast<void>(whole_group ? kill(0, signal_number) : raise(signal_number));
    let_through();
    if (caught) {
      catch_signal(signal_number);
    }
  }

 private:
  static bool catch_signal(int signal_number) {
    struct sigaction action {};
    action.sa_handler = signal_number == SIGCONT ? note_continue : note_signal;
    sigfillset(&action.sa_mask);
    // No SA_RESTART: a wait interrupted by a signal returns, so the loop can act on it.
    action.sa_flags = 0;
    if (is_fault(signal_number)) {
      action.sa_handler = put_back_before_the_fault;
      action.sa_flags = static_cast<int>(SA_RESETHAND);
    }
    return sigaction(signal_number, &action, nullptr) == 0;
  }

  std::array<struct sigaction, highest_signal + 1> previous_{};
  std::array<bool, highest_signal + 1> caught_{};
  sigset_t previous_mask_{};
  sigset_t waiting_mask_{};
};

// What waiting for the first byte of a key press came to.
enum class FirstByte {
  key,
  ended,       // the end of the input
  unreadable,  // the terminal cannot be read, a hang-up's included
  again,       // a signal came, or the process group lost the terminal: the wait begins again
};

// The wait itself, its terminal set and its signals caught, until a key, the end of the input or
// a failure.
class KeyWait {
 public:
  KeyWait(Terminal& terminal, Signals& signals, int output, std::ostream& out)
      : terminal_(terminal), signals_(signals), output_(output), out_(out) {}

  Failure run() {
    for (;;) {
      act_on_signals();
      if (terminal_.in_background()) {
        // In the background the terminal stops a job that sets it, until fg: the wait takes that
        // stop itself, for its whole job, as the terminal would. Where nothing can stop it (an
        // orphaned process group, SIGTTOU ignored or blocked), the terminal is not its own to
        // read.
        terminal_.put_back();
        if (signals_.can_stop_by(SIGTTOU)) {
          signals_.take_default_action(SIGTTOU, true);
        }
        if (!Signals::continued_since_asked()) {
          return {Failed::reading, EIO};
        }
        after_a_continue();
        continue;
      }
      // Set before the prompt shows, so a key pressed at once is neither echoed nor held back;
      // with the signals let through, so that from the background the terminal stops the job.
      const int refused = let_through_during([this] { return terminal_.set_own(); });
      if (refused == EINTR || noted_signal != 0 || noted_continue != 0) {
        continue;
      }
      if (refused != 0) {
        return refused_setting(refused);
      }
      Failure failure{};
      if (prompt_due_ && !write_prompt(failure)) {
        // No room for it yet, unless its write failed.
        if (failure.what != Failed::nothing || !out_) {
          return failure;
        }
        continue;
      }
      int error = 0;
      switch (read_first_byte(error)) {
        case FirstByte::key:
          drop_rest_of_key_press();
          return {};
        case FirstByte::ended:
          return {};
        case FirstByte::unreadable:
          return {Failed::reading, error};
        case FirstByte::again:
          break;
      }
    }
  }

  bool prompt_shown() const {
    return prompt_shown_;
  }

 private:
  // What came while the signals were held off, and what ended the last wait: a signal takes its
  // own action, with the terminal put back first.
  void act_on_signals() {
    signals_.let_through();
    if (const int signal_number = Signals::take_noted(); signal_number != 0) {
      terminal_.put_back();
      signals_.take_default_action(signal_number, false);
    }
    if (Signals::continued_since_asked()) {
      after_a_continue();
    }
  }

  // Stopped and continued: the person may have changed the settings, and the screen may have
  // been the shell's meanwhile, so the prompt is written again.
  void after_a_continue() {
    terminal_.adopt_changes_made_while_stopped();
    prompt_due_ = true;
  }

  // A call that may block, or stop the program, made with the signals let through; its errno kept.
  template <typename Call>
  auto let_through_during(Call call) -> decltype(call()) {
    sigset_t held{};
    sigprocmask(SIG_SETMASK, &signals_.waiting_mask(), &held);
    const auto result = call();
    const int error = errno;
    sigprocmask(SIG_SETMASK, &held, nullptr);
    errno = error;
    return result;
  }

  // A refusal to set the terminal is the input's failure when the terminal has gone.
  Failure refused_setting(int error) const {
    const int hang_up = hang_up_error(terminal_.descriptor());
    return hang_up != 0 ? Failure{Failed::reading, hang_up}
                        : Failure{Failed::setting_terminal, error};
  }

  // The prompt goes out only once there is room for it, so that its write cannot block with the
  // signals held off: a signal while the output is full (a pipe nobody reads) is acted on. False
  // while there is no room yet, or when the write failed: the stream's failure, or `failure`.
  bool write_prompt(Failure& failure) {
    constexpr std::string_view prompt = "Press any key to continue . . . ";
    if (output_ >= 0) {
      int error = 0;
      switch (wait_at_most(output_, true, foreground_look, signals_.waiting_mask(), error)) {
        case Readiness::ready:
          break;
        case Readiness::failed:
          failure = {Failed::writing, error};
          return false;
        case Readiness::timed_out:
        case Readiness::interrupted:
          return false;
      }
    }
    put_text(out_, prompt);
    if (!flush_text(out_)) {
      return false;
    }
    prompt_due_ = false;
    prompt_shown_ = true;
    return true;
  }

  FirstByte read_first_byte(int& error) {
    const int input = terminal_.descriptor();
    for (;;) {
      switch (wait_at_most(input, false, foreground_look, signals_.waiting_mask(), error)) {
        case Readiness::ready:
          break;
        case Readiness::timed_out:
          // A shell takes the terminal back, without a signal, when the job's first process dies.
          if (terminal_.in_background()) {
            return FirstByte::again;
          }
          continue;
        case Readiness::interrupted:
          return FirstByte::again;
        case Readiness::failed:
          return FirstByte::unreadable;
      }
      char byte = 0;
      const ssize_t got = let_through_during([input, &byte] { return read(input, &byte, 1); });
      if (got == 1) {
        return FirstByte::key;
      }
      if (got == 0) {
        // A 0-byte read is the end of the input (Ctrl-D, with line mode put back from outside)
        // unless the terminal has gone.
        error = hang_up_error(input);
        return error != 0 ? FirstByte::unreadable : FirstByte::ended;
      }
      error = errno;
      // A terminal left non-blocking reports a byte that another reader took first.
      if (!would_block(error)) {
        return error == EINTR ? FirstByte::again : FirstByte::unreadable;
      }
    }
  }

  // Reads and drops the rest of the key press, so none of it reaches the next reader. A signal
  // ends it early (the key has been pressed), and takes its action at the end of the wait.
  void drop_rest_of_key_press() {
    using clock = std::chrono::steady_clock;
    const clock::time_point end = clock::now() + key_press_time;
    std::array<char, 64> bytes{};
    int error = 0;
    for (clock::duration left = key_press_time; left.count() > 0; left = end - clock::now()) {
      if (wait_at_most(terminal_.descriptor(), false, left, signals_.waiting_mask(), error) !=
          Readiness::ready) {
        return;
      }
      const ssize_t got = read(terminal_.descriptor(), bytes.data(), bytes.size());
      if (got == 0 || (got < 0 && !would_block(errno))) {
        return;
      }
    }
  }

  Terminal& terminal_;
  Signals& signals_;
  int output_;
  std::ostream& out_;
  bool prompt_due_ = true;
  bool prompt_shown_ = false;
};

}  // namespace

// No command interpreter here: a "pause" looked up on the search path could be any program.
void wait_for_key(int input, int output, std::ostream& out, FailureRecord& record) {
  if (!flush_text(out)) {
    return;
  }
  // A script's run ends without waiting; a terminal that has gone, by a hang-up just before, say,
  // cannot give its key.
  termios found{};
  if (const int look = look_at_terminal(input, found); look != 0) {
    if (look > 0) {
      record.note(Failed::reading, look);
    }
    return;
  }
  Terminal terminal(input, found);
  bool prompt_shown = false;
  int noted = 0;
  {
    Signals signals(terminal);
    KeyWait wait(terminal, signals, output, out);
    const Failure failure = wait.run();
    record.note(failure.what, failure.error);
    terminal.put_back();
    prompt_shown = wait.prompt_shown();
    // A signal that came while the key press was dropped.
    signals.let_through();
    noted = Signals::take_noted();
  }
  // The signal takes its own action now, the terminal put back: the end, or a stop.
  if (noted != 0) {
    static_cast<void>(raise(noted));
  }
  if (prompt_shown) {
    put_text(out, "\n");
  }
  flush_text(out);
}

void keep_last_words_on_screen(bool /*pause_ran*/, Failed /*failed*/) {}

}  // namespace number_menu
