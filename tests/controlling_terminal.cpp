// Makes standard input, a terminal, the controlling terminal of the session this process leads,
// which the first open of a terminal does on Linux but not on the BSDs, then runs the command its
// arguments give. The pseudo-terminal harness starts every program through it.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <span>

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  if (arguments.size() < 2) {
    static_cast<void>(std::fputs("usage: controlling-terminal COMMAND [ARGUMENT...]\n", stderr));
    return 127;
  }
  // Already the controlling terminal (Linux), this changes nothing.
  if (ioctl(STDIN_FILENO, TIOCSCTTY, 0) != 0) {
    std::perror("controlling-terminal: TIOCSCTTY");
    return 127;
  }
  execv(arguments[1], &arguments[1]);
  std::perror(arguments[1]);
  return 127;
}
