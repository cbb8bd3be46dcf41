#include <cerrno>
#include <cstring>
#include <iostream>

#include "key_wait.hpp"
#include "menu.hpp"

namespace {

// A run whose dialogue could not be written has failed, and says so where it still can.
int report_lost_output(int error) {
  std::cerr << "number-menu: cannot write to standard output";
  if (error != 0) {
    std::cerr << ": " << std::strerror(error);
  }
  std::cerr << '\n';
  return 1;
}

}  // namespace

int main() {
  // The dialogue flushes before every read itself; the C streams are not used.
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  // Whatever failed before the run is not the reason its output was lost.
  errno = 0;
  switch (number_menu::run_menu(std::cin, std::cout)) {
    case number_menu::RunEnd::output_failed:
      return report_lost_output(errno);
    case number_menu::RunEnd::exit_chosen:
      number_menu::wait_for_key(std::cout);
      break;
    case number_menu::RunEnd::end_of_input:
      break;
  }
  return 0;
}
