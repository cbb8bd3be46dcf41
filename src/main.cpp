#include <cstring>
#include <istream>
#include <ostream>
#include <string_view>

#include "console.hpp"
#include "key_wait.hpp"
#include "menu.hpp"
#include "text_output.hpp"

namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

// A failed run says so in one line on standard error, as Unix tools do, with the system's reason.
int report_failure(std::string_view what, int error) {
  number_menu::OutputBuffer buffer(standard_error);
  std::ostream err(&buffer);
  number_menu::put_text(err, "number-menu: ");
  number_menu::put_text(err, what);
  if (error != 0) {
    number_menu::put_text(err, ": ");
    number_menu::put_text(err, std::strerror(error));  // NOLINT(concurrency-mt-unsafe): one thread
  }
  number_menu::put_text(err, "\n");
  number_menu::flush_text(err);
  return 1;
}

constexpr std::string_view cannot_read = "cannot read standard input";
constexpr std::string_view cannot_write = "cannot write to standard output";

}  // namespace

int main() {
  number_menu::InputBuffer input(standard_input);
  number_menu::OutputBuffer output(standard_output);
  std::istream in(&input);
  std::ostream out(&output);
  const number_menu::RunEnd end = number_menu::run_menu(in, out);
  if (end != number_menu::RunEnd::end_of_input) {
    input.give_back_unread();
  }
  if (end == number_menu::RunEnd::output_failed) {
    return report_failure(cannot_write, output.error());
  }
  if (input.error() != 0) {
    return report_failure(cannot_read, input.error());
  }
  if (end == number_menu::RunEnd::exit_chosen) {
    const number_menu::KeyWait wait = number_menu::wait_for_key(out);
    if (!wait.output_written) {
      return report_failure(cannot_write, output.error());
    }
    if (wait.read_error != 0) {
      return report_failure(cannot_read, wait.read_error);
    }
  }
  return 0;
}
