#include "menu.hpp"

#include <cstdint>
#include <string_view>

#include "actions.hpp"
#include "integer_read.hpp"
#include "text_output.hpp"

namespace number_menu {

namespace {

// The menu and the prompt under it, written as one block.
constexpr std::string_view menu_block =
    "1) Is the number odd or even? \n"
    "2) Is the number positive or negative? \n"
    "3) What is the square root of the number? \n"
    "4) Count number of digits \n"
    "5) Get digit at a specific position \n"
    "6) Generate addition table \n"
    "7) Generate multiplication table \n"
    "8) Exit \n\n"
    "Enter a menu choice: ";
constexpr std::int32_t exit_choice = 8;

// False when the choice's own read could read no more.
bool run_choice(std::istream& in, std::ostream& out, std::int32_t number,
                std::int32_t menu_choice) {
  switch (menu_choice) {
    case 1:
      print_parity(out, number);
      break;
    case 2:
      print_sign(out, number);
      break;
    case 3:
      print_square_root(out, number);
      break;
    case 4:
      print_digit_count(out, number);
      break;
    case 5:
      return print_digit_at_position(in, out, number);
    case 6:
    case 7:
      print_table(out, menu_choice);
      break;
    case exit_choice:
      break;
    default:
      put_text(out, "Error: Invalid choice\n");
      flush_text(out);
      break;
  }
  return true;
}

// A read that can read no more ends the run there, and the prompt's line with it.
RunEnd stop(std::ostream& out) {
  put_text(out, "\n");
  return RunEnd::stopped;
}

// The passes until Exit, or until a read can read no more, at any prompt: every read flushes
// first, so the run stops at the first flush that fails too, and reads nothing more.
RunEnd run_passes(std::istream& in, std::ostream& out) {
  std::int32_t number = 0;
  std::int32_t menu_choice = 0;
  while (menu_choice != exit_choice) {
    put_text(out, "Enter number: ");
    ReadStatus status = read_integer(in, out, number);
    if (status == ReadStatus::invalid) {
      put_text(out, "Error: Enter a whole number from -2147483648 to 2147483647.\n");
      continue;
    }
    if (status == ReadStatus::stopped) {
      return stop(out);
    }

    put_text(out, menu_block);
    status = read_integer(in, out, menu_choice);
    if (status == ReadStatus::invalid) {
      // A failed read stores no choice; the last one must not run again.
      menu_choice = 0;
    } else if (status == ReadStatus::stopped) {
      return stop(out);
    }
    if (!run_choice(in, out, number, menu_choice)) {
      return stop(out);
    }
  }
  return RunEnd::exit_chosen;
}

}  // namespace

RunEnd run_menu(std::istream& in, std::ostream& out) {
  const RunEnd end = run_passes(in, out);
  flush_text(out);
  return end;
}

}  // namespace number_menu
