#include <iostream>

#include "key_wait.hpp"
#include "menu.hpp"

int main() {
  // The dialogue flushes before every read itself; the C streams are not used.
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  if (number_menu::run_menu(std::cin, std::cout) == number_menu::RunEnd::exit_chosen) {
    number_menu::wait_for_key(std::cout);
  }
  return 0;
}
