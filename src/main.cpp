#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string_view>

#include "console.hpp"
#include "menu.hpp"
#include "text_output.hpp"

namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

// Writes the texts to a standard descriptor through a buffer of its own: the system's error
// number when they did not all go out, else 0.
int write_texts(int descriptor, std::initializer_list<std::string_view> texts) {
  number_menu::FailureRecord record;
  number_menu::OutputBuffer buffer(descriptor, record);
  std::ostream out(&buffer);
  for (const std::string_view text : texts) {
    number_menu::put_text(out, text);
  }
  number_menu::flush_text(out);
  return record.first().error;
}

// A failed run says so in one line on standard error, as Unix tools do, with the system's reason.
int report_failure(std::string_view what, int error) {
  const std::string_view reason =
      std::strerror(error);  // NOLINT(concurrency-mt-unsafe): one thread
  write_texts(standard_error, {"number-menu: ", what, ": ", reason, "\n"});
  return 1;
}

constexpr std::string_view cannot_write = "cannot write to standard output";
// What each kind of failure says, in the order of number_menu::Failed.
constexpr std::array<std::string_view, 4> failed_texts = {
    "",
    "cannot read standard input",
    cannot_write,
    "cannot set the terminal of standard input",
};

// The platform's own way of asking for help, the usage line that shows it, and where its users
// find the manual.
#ifdef _WIN32
bool is_platform_help(std::string_view argument) {
  return argument == "/?";
}
constexpr std::string_view usage_line = "Usage: number-menu [--help | /? | --version]\n";
constexpr std::string_view manual_location =
    "The manual: README.txt, in the folder of number-menu.exe\n";
#else
bool is_platform_help(std::string_view /*argument*/) {
  return false;
}
constexpr std::string_view usage_line = "Usage: number-menu [--help | --version]\n";
// Installed, the page is on man's path; elsewhere it is a file beside the program's folder.
constexpr std::string_view manual_location =
    "The manual: man number-menu where it is installed; in a build folder,\n"
    "man ./number-menu.1; in the unpacked .tar.gz, man ./share/man/man1/number-menu.1.gz\n";
#endif

constexpr std::string_view usage_text =
    "Answer questions about a whole number from a text menu: odd or even, positive or\n"
    "negative, its square root, its number of digits, the digit at a position, and the\n"
    "12 by 12 addition and multiplication tables. With no argument, the menu runs on\n"
    "standard input and standard output.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n";

// --help and --version answer on standard output; like the dialogue's, their output must arrive.
int answer(std::initializer_list<std::string_view> texts) {
  const int error = write_texts(standard_output, texts);
  return error == 0 ? 0 : report_failure(cannot_write, error);
}

// A misused command is refused before a byte is read, with status 2 as for every one.
int refuse(std::string_view what, std::string_view argument = {}, std::string_view after = {}) {
  write_texts(standard_error,
              {"number-menu: ", what, argument, after, "\nTry 'number-menu --help'.\n"});
  return 2;
}

bool is_help(std::string_view argument) {
  return argument == "--help" || is_platform_help(argument);
}

// One argument, --help or --version. An unknown one is named first; then, known ones being only
// one too many, they are refused together.
int answer_arguments(std::span<char*> arguments) {
  const std::span<char*> given = arguments.subspan(1);
  const auto unknown = std::find_if(given.begin(), given.end(), [](std::string_view argument) {
    return !is_help(argument) && argument != "--version";
  });
  if (unknown != given.end()) {
    return refuse("unknown argument '", *unknown, "'");
  }
  if (given.size() > 1) {
    return refuse("too many arguments");
  }
  return is_help(given.front()) ? answer({usage_line, usage_text, manual_location})
                                : answer({"number-menu " NUMBER_MENU_VERSION "\n"});
}

// The dialogue on the console, then the wait after Exit; the first failure is reported, once,
// from the console's record.
int run_dialogue() {
  number_menu::Console console(standard_input, standard_output);
  const number_menu::RunEnd end = number_menu::run_menu(console.in(), console.out());
  console.give_back_unread();
  if (end == number_menu::RunEnd::exit_chosen) {
    console.wait_for_key();
  }
  const number_menu::Failure& failure = console.failure();
  if (failure.what == number_menu::Failed::nothing) {
    return 0;
  }
  return report_failure(failed_texts.at(static_cast<std::size_t>(failure.what)), failure.error);
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  return arguments.size() > 1 ? answer_arguments(arguments) : run_dialogue();
}
