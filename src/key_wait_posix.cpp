// The end-of-run wait on a POSIX terminal: one key press, not echoed. The terminal has the wait's
// own settings only while the program's process group has it, and the ones found are put back on
// every way out. The signal handlers only note what came; the signals they note are held off but
// inside the wait's own calls that may block, and ordinary code acts on them: the terminal put
// back, then the signal's own action, coming back after a stop.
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
#include "console_posix.hpp"
#include "key_wait.hpp"

namespace number_menu {

namespace {

// Above every system's highest signal number (FreeBSD's real-time signals reach 126, Linux's 64):
// the numbers a system does not have refuse to be asked about, and are left alone.
constexpr int highest_signal = 128;

// What the handlers note: the first signal that ends the program, a stop, a continue. That is
// enough to act on all that came: an ending signal ends the run whatever came with it, and stops,
// or continues, that come together are one.
volatile std::sig_atomic_t noted_end = 0;
volatile std::sig_atomic_t noted_stop = 0;
volatile std::sig_atomic_t noted_continue = 0;

bool is_stop(int signal_number) {
  return signal_number == SIGTSTP || signal_number == SIGTTIN || signal_number == SIGTTOU;
}

extern "C" void note_signal(int signal_number) {
  if (signal_number == SIGCONT) {
    noted_continue = 1;
  } else if (is_stop(signal_number)) {
    noted_stop = signal_number;
  } else if (noted_end == 0) {
    noted_end = signal_number;
  }
}

// What the handlers noted since it was last taken.
struct Notes {
  int end = 0;
  int stop = 0;
  bool continued = false;
};

timespec timespec_of(std::chrono::nanoseconds time) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
  // Both fields' widths differ between systems (a 32-bit time_t, a 32-bit long).
  timespec converted{};
  converted.tv_sec = static_cast<std::time_t>(seconds.count());
  converted.tv_nsec = static_cast<long>((time - seconds).count());
  return converted;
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
// wait's calls that may block; a signal that was ignored stays ignored, and one the launcher
// blocked stays blocked. The earlier actions and mask come back at the end.
class Signals {
 public:
  explicit Signals(const Terminal& terminal) {
    noted_end = 0;
    noted_stop = 0;
    noted_continue = 0;
    terminal_for_a_fault = &terminal;
    sigset_t held{};
    sigemptyset(&held);
    for (int signal_number = 1; signal_number <= highest_signal; ++signal_number) {
      const auto at = static_cast<std::size_t>(signal_number);
      // Numbers the system has not, or keeps for its C library, refuse and stay as they are. The
      // continue is caught even where it was ignored, which keeps no process stopped: the wait
      // must know of it to set its terminal again.
      if (caught_during_wait(signal_number) &&
          sigaction(signal_number, nullptr, &previous_.at(at)) == 0 &&
          (previous_.at(at).sa_handler != SIG_IGN || signal_number == SIGCONT)) {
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

  // A call that may block, or stop the program, made with the signals let through; its errno kept.
  template <typename Call>
  auto let_through_during(Call call) const -> decltype(call()) {
    sigset_t held{};
    sigprocmask(SIG_SETMASK, &waiting_mask_, &held);
    const auto result = call();
    const int error = errno;
    sigprocmask(SIG_SETMASK, &held, nullptr);
    errno = error;
    return result;
  }

  // What came while the signals were held off reaches the handlers, and what they noted is taken.
  Notes take_notes() const {
    let_through_during([] { return 0; });
    const Notes notes{noted_end, noted_stop, noted_continue != 0};
    noted_end = 0;
    noted_stop = 0;
    noted_continue = 0;
    return notes;
  }

  // Whether a stop by `signal_number` can reach the program: it is neither ignored nor blocked.
  bool can_stop_by(int signal_number) const {
    return caught_.at(static_cast<std::size_t>(signal_number)) &&
           sigismember(&previous_mask_, signal_number) == 0;
  }

  // The program stops as `signal_number` (a stop) by default stops it, until it is continued; where
  // the system cannot stop it (in an orphaned process group) the stop is discarded at once.
  void stop_by(int signal_number) const {
    take_default_action(signal_number, getpid());
  }

  // The stop that the terminal gives a job in the background that sets it, for the whole job, so
  // that the shell's fg continues it even where the program is not alone in its job.
  void stop_whole_job() const {
    take_default_action(SIGTTOU, 0);
  }

 private:
  // `signal_number` sent to `whom` (a process, or 0 for the process group) and taken by its
  // default action; caught again afterwards.
  void take_default_action(int signal_number, pid_t whom) const {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    static_cast<void>(sigaction(signal_number, &by_default, nullptr));
    static_cast<void>(kill(whom, signal_number));
    let_through_during([] { return 0; });
    catch_signal(signal_number);
  }

  static bool catch_signal(int signal_number) {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigfillset(&action.sa_mask);
    // No SA_RESTART: a call interrupted by a signal returns, so the loop can act on it.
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

// How the wait ended.
struct WaitEnd {
  Failure failure;            // what failed, if anything
  int signal = 0;             // the signal that ends the program, if one came
  bool prompt_shown = false;  // so its line is to be ended
};

// What one step of the wait came to: the wait goes on (the step is done, or a signal came, or
// time passed), a key, the end of the input, or a failure.
enum class Went { on, key, ended, failed };
struct Step {
  Went went = Went::on;
  Failure failure{};
};

// The wait itself, its terminal set and its signals caught, until a key, the end of the input, an
// ending signal or a failure. Each step makes at most one call that may block, and then the loop
// acts on what came meanwhile.
class KeyWait {
 public:
  KeyWait(Terminal& terminal, const Signals& signals, int output)
      : terminal_(terminal), signals_(signals), output_(output) {}

  WaitEnd run() {
    for (;;) {
      const Notes notes = signals_.take_notes();
      if (notes.end != 0) {
        return ended({}, notes.end);
      }
      if (notes.stop != 0) {
        give_back_terminal();
        signals_.stop_by(notes.stop);
        continue;
      }
      if (notes.continued) {
        after_a_continue();
      }
      if (terminal_.in_background()) {
        // In the background the terminal stops a job that sets it, until fg: the wait takes that
        // stop itself, as the terminal would. Where nothing can stop it (an orphaned process
        // group, SIGTTOU ignored or blocked), the terminal is not its own to read.
        give_back_terminal();
        if (stopped_for_the_background_ || !signals_.can_stop_by(SIGTTOU)) {
          return ended({Failed::reading, EIO});
        }
        signals_.stop_whole_job();
        stopped_for_the_background_ = true;
        continue;
      }
      const Step step = !own_settings_          ? set_own_settings()
                        : !prompt_left_.empty() ? write_prompt()
                                                : read_first_byte();
      switch (step.went) {
        case Went::on:
          break;
        case Went::key:
          drop_rest_of_key_press();
          return ended();
        case Went::ended:
          return ended();
        case Went::failed:
          return ended(step.failure);
      }
    }
  }

 private:
  WaitEnd ended(Failure failure = {}, int signal = 0) const {
    return {failure, signal, prompt_shown_};
  }

  // The terminal as found, for the shell while the program is stopped or in the background; set
  // again before the wait goes on.
  void give_back_terminal() {
    terminal_.put_back();
    own_settings_ = false;
  }

  // Continued: the person may have changed the settings, and the screen may have been the
  // shell's meanwhile, so the prompt is written again.
  void after_a_continue() {
    terminal_.adopt_changes_made_while_stopped();
    own_settings_ = false;
    prompt_left_ = prompt;
    stopped_for_the_background_ = false;
  }

  // Set before the prompt shows, so a key pressed at once is neither echoed nor held back; with
  // the signals let through, so that from the background the terminal stops the job.
  Step set_own_settings() {
    const int refused = signals_.let_through_during([this] { return terminal_.set_own(); });
    if (refused == 0 || refused == EINTR) {
      own_settings_ = refused == 0;
      return {};
    }
    // Refused because the terminal has gone, the input's failure.
    const int hang_up = hang_up_error(terminal_.descriptor());
    return {Went::failed, hang_up != 0 ? Failure{Failed::reading, hang_up}
                                       : Failure{Failed::setting_terminal, refused}};
  }

  // The prompt goes out once there is room for it, written with the signals let through, so that
  // a signal while the output is full (a pipe nobody reads, or one another writer filled
  // meanwhile) is acted on. A write cut short goes on with the rest.
  Step write_prompt() {
    const Readiness room = wait_at_most(output_, true, foreground_look);
    if (room.is == Readiness::Is::failed) {
      return {Went::failed, {Failed::writing, room.error}};
    }
    if (room.is != Readiness::Is::ready) {
      return {};
    }
    const ssize_t wrote = signals_.let_through_during(
        [this] { return write(output_, prompt_left_.data(), prompt_left_.size()); });
    if (wrote > 0) {
      prompt_left_.remove_prefix(static_cast<std::size_t>(wrote));
      prompt_shown_ = prompt_shown_ || prompt_left_.empty();
      return {};
    }
    // Nothing moved and nothing said: tried again, it would spin.
    const int error = wrote == 0 ? EIO : errno;
    if (error == EINTR || would_block(error)) {
      return {};
    }
    return {Went::failed, {Failed::writing, error}};
  }

  Step read_first_byte() {
    const int input = terminal_.descriptor();
    // Waited on for a while at a time: a shell takes the terminal back, without a signal, when the
    // job's first process dies, and the loop looks.
    const Readiness ready = wait_at_most(input, false, foreground_look);
    if (ready.is == Readiness::Is::failed) {
      return {Went::failed, {Failed::reading, ready.error}};
    }
    if (ready.is != Readiness::Is::ready) {
      return {};
    }
    char byte = 0;
    const ssize_t got =
        signals_.let_through_during([input, &byte] { return read(input, &byte, 1); });
    if (got == 1) {
      return {Went::key};
    }
    if (got == 0) {
      // A 0-byte read is the end of the input (Ctrl-D, with line mode put back from outside)
      // unless the terminal has gone.
      const int hang_up = hang_up_error(input);
      return hang_up != 0 ? Step{Went::failed, {Failed::reading, hang_up}} : Step{Went::ended};
    }
    const int error = errno;
    // A signal came, or a terminal left non-blocking reports a byte that another reader took.
    if (error == EINTR || would_block(error)) {
      return {};
    }
    return {Went::failed, {Failed::reading, error}};
  }

  // Reads and drops the rest of the key press, so none of it reaches the next reader. A signal
  // ends it early (the key has been pressed), and takes its action at the end of the wait.
  void drop_rest_of_key_press() {
    using clock = std::chrono::steady_clock;
    const clock::time_point end = clock::now() + key_press_time;
    const int input = terminal_.descriptor();
    std::array<char, 64> bytes{};
    for (clock::duration left = key_press_time; left.count() > 0; left = end - clock::now()) {
      if (wait_at_most(input, false, left).is != Readiness::Is::ready) {
        return;
      }
      const ssize_t got = signals_.let_through_during(
          [input, &bytes] { return read(input, bytes.data(), bytes.size()); });
      if (got == 0 || (got < 0 && !would_block(errno))) {
        return;
      }
    }
  }

  // A wait for `descriptor`, at most `time`, with the signals let through.
  Readiness wait_at_most(int descriptor, bool to_write, std::chrono::nanoseconds time) const {
    const timespec timeout = timespec_of(time);
    return wait_for(descriptor, to_write, &timeout, &signals_.waiting_mask());
  }

  static constexpr std::string_view prompt = "Press any key to continue . . . ";

  Terminal& terminal_;
  const Signals& signals_;
  int output_;
  bool own_settings_ = false;
  std::string_view prompt_left_ = prompt;    // what is yet to be written of the prompt
  bool prompt_shown_ = false;                // whole, once at least
  bool stopped_for_the_background_ = false;  // and not continued since
};

}  // namespace

// No command interpreter here: a "pause" looked up on the search path could be any program.
void wait_for_key(int input, int output, FailureRecord& record) {
  // A script's run ends without waiting; a terminal that has gone, by a hang-up just before, say,
  // cannot give its key.
  const TerminalLook look = look_at_terminal(input);
  if (look.is == TerminalLook::Is::gone) {
    record.note(Failed::reading, look.error);
  }
  if (look.is != TerminalLook::Is::terminal) {
    return;
  }
  Terminal terminal(input, look.settings);
  WaitEnd end;
  {
    const Signals signals(terminal);
    end = KeyWait(terminal, signals, output).run();
    record.note(end.failure.what, end.failure.error);
    terminal.put_back();
    // A signal that came while the key press was dropped: an ending one before a stop.
    if (end.signal == 0) {
      const Notes late = signals.take_notes();
      end.signal = late.end != 0 ? late.end : late.stop;
    }
  }
  // The prompt's line is ended however the wait ended; after a signal only where there is room at
  // once, since the signal must not wait for a reader.
  const timespec at_once{};
  if (end.prompt_shown &&
      (end.signal == 0 || wait_for(output, true, &at_once, nullptr).is == Readiness::Is::ready)) {
    if (const int error = write_descriptor(output, "\n", 1).error; error != 0) {
      record.note(Failed::writing, error);
    }
  }
  // The signal takes its own action now, the terminal put back: the end, or a stop.
  if (end.signal != 0) {
    static_cast<void>(raise(end.signal));
  }
}

bool keep_last_words_on_screen(bool /*pause_ran*/, Failed /*failed*/) {
  return false;
}

}  // namespace number_menu
