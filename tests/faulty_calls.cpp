// The system calls of the faulty program, a twin of number-menu built for the tests only: the
// linker sends the program's calls of read, write, pselect, tcgetattr and tcsetattr here
// (--wrap), and each call does what NUMBER_MENU_FAULTS plans for it, else the system's; and its
// raise, to write a coverage build's counters first. The
// program itself has no such indirection. POSIX only.
//
// The plan is a list, comma-separated, of CALL:DESCRIPTOR:WHAT, taken in order by the calls of
// CALL on DESCRIPTOR: WHAT is eN (fail with error N, doing nothing), nN (the system's call, on at
// most N bytes; n0 returns 0 at once), rN (return N at once, doing nothing: a pselect's r1 says
// the descriptor is ready, whether it is or not) or p (the system's call as asked). Once a call's
// entries are used up, it is the system's again.
#include <sys/select.h>
#include <sys/types.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

enum class Call { read, write, pselect, tcgetattr, tcsetattr };

struct Planned {
  Call call = Call::read;
  int descriptor = -1;
  char what = 'p';
  long number = 0;
  bool used = false;
};

struct Plan {
  std::array<Planned, 64> entries{};
  std::size_t size = 0;

  Plan() {
    const char* text = std::getenv("NUMBER_MENU_FAULTS");  // NOLINT(concurrency-mt-unsafe)
    constexpr std::array<std::string_view, 5> names = {"read", "write", "pselect", "tcgetattr",
                                                       "tcsetattr"};
    while (text != nullptr && *text != '\0' && size < entries.size()) {
      const char* const colon = std::strchr(text, ':');
      if (colon == nullptr) {
        break;
      }
      const auto* const name =
          std::find(names.begin(), names.end(),
                    std::string_view(text, static_cast<std::size_t>(colon - text)));
      char* after = nullptr;
      Planned& entry = entries.at(size++);
      entry.call = static_cast<Call>(name - names.begin());
      entry.descriptor = static_cast<int>(std::strtol(colon + 1, &after, 10));
      entry.what = after[1];
      entry.number = std::strtol(after + 2, &after, 10);
      text = *after == ',' ? after + 1 : after;
    }
  }

  // The entry for this call, if one is left; it is used up.
  Planned* next(Call call, int descriptor) {
    for (std::size_t at = 0; at < size; ++at) {
      Planned& entry = entries.at(at);
      if (!entry.used && entry.call == call && entry.descriptor == descriptor) {
        entry.used = true;
        return &entry;
      }
    }
    return nullptr;
  }
};

// Read before main, so that no signal handler is the first to parse it.
Plan plan;

// Every wrapper's one body: the plan's next entry for this call on `descriptor` fails it with its
// error, having done nothing; or limits its byte count (`size`, for the calls that have one); or
// leaves it to the system's call, `system_call`.
template <typename SystemCall>
auto planned(Call call, int descriptor, std::size_t* size, SystemCall system_call)
    -> decltype(system_call()) {
  const Planned* const entry = plan.next(call, descriptor);
  if (entry != nullptr && entry->what == 'e') {
    errno = static_cast<int>(entry->number);
    return -1;
  }
  if (entry != nullptr && entry->what == 'r') {
    return static_cast<decltype(system_call())>(entry->number);
  }
  if (entry != nullptr && entry->what == 'n' && size != nullptr) {
    const auto most = static_cast<std::size_t>(entry->number);
    if (most == 0 && *size != 0) {
      return 0;
    }
    *size = std::min(*size, most);
  }
  return system_call();
}

}  // namespace

// The linker's names for the wrapped calls and the real ones behind them.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" {
ssize_t __real_read(int descriptor, void* data, std::size_t size);
ssize_t __real_write(int descriptor, const void* data, std::size_t size);
int __real_pselect(int count, fd_set* readable, fd_set* writable, fd_set* failed,
                   const timespec* timeout, const sigset_t* mask);
int __real_tcgetattr(int descriptor, termios* settings);
int __real_tcsetattr(int descriptor, int when, const termios* settings);

ssize_t __wrap_read(int descriptor, void* data, std::size_t size) {
  return planned(Call::read, descriptor, &size,
                 [&] { return __real_read(descriptor, data, size); });
}

ssize_t __wrap_write(int descriptor, const void* data, std::size_t size) {
  return planned(Call::write, descriptor, &size,
                 [&] { return __real_write(descriptor, data, size); });
}

// The descriptor of a wait is the highest one asked about.
int __wrap_pselect(int count, fd_set* readable, fd_set* writable, fd_set* failed,
                   const timespec* timeout, const sigset_t* mask) {
  return planned(Call::pselect, count - 1, nullptr,
                 [&] { return __real_pselect(count, readable, writable, failed, timeout, mask); });
}

int __wrap_tcgetattr(int descriptor, termios* settings) {
  return planned(Call::tcgetattr, descriptor, nullptr,
                 [&] { return __real_tcgetattr(descriptor, settings); });
}

#if NUMBER_MENU_COVERAGE
// gcov's, where the twin is built with its counters: written before a signal can end the twin, so
// that what ran up to then counts (a process ended by a signal writes none).
void __gcov_dump();
void __gcov_reset();
#endif
int __real_raise(int signal_number);

int __wrap_raise(int signal_number) {
#if NUMBER_MENU_COVERAGE
  __gcov_dump();
  __gcov_reset();
#endif
  return __real_raise(signal_number);
}

int __wrap_tcsetattr(int descriptor, int when, const termios* settings) {
  return planned(Call::tcsetattr, descriptor, nullptr,
                 [&] { return __real_tcsetattr(descriptor, when, settings); });
}
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
