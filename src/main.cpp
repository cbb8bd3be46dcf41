#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string_view>

#include "console.hpp"
#include "key_wait.hpp"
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

// A failed run says so in one line on standard error, as Unix tools do, with the system's reason
// where it gave one.
void report_failure(std::string_view what, int error) {
  const std::string_view reason =
      error != 0 ? std::strerror(error) : "";  // NOLINT(concurrency-mt-unsafe): one thread
  write_texts(standard_error, {"number-menu: ", what, error != 0 ? ": " : "", reason, "\n"});
}

// --help, in three pieces: the usage, which shows the platform's own way of asking for help, what
// the program does, and the options, how to leave and where the manual is, as the platform has
// them. Every line fits a console of 80 columns.
#ifdef _WIN32
bool is_platform_help(std::string_view argument) {
  return argument == "/?";
}
constexpr std::string_view usage = "Usage: number-menu [-h | --help | /? | --version]\n";
constexpr std::string_view help_end =
    "  -h, --help, /?  show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "To leave, choose 8 (Exit), or end the input: Ctrl-Z, Enter, on a new line.\n"
    "The manual: README.txt, beside number-menu.exe or in ..\\share\\doc\\number-menu\n";
#else
bool is_platform_help(std::string_view /*argument*/) {
  return false;
}
constexpr std::string_view usage = "Usage: number-menu [-h | --help | --version]\n";
constexpr std::string_view help_end =
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "To leave, choose 8 (Exit), or end the input: Ctrl-D at the start of a line.\n"
    "The manual: man number-menu\n";
#endif
constexpr std::string_view description =
    "Answer questions about a whole number from a text menu: odd or even,\n"
    "positive or negative, its square root, its number of digits, the digit at\n"
    "a position, and the 12 by 12 addition and multiplication tables. With no\n"
    "argument, the menu runs on standard input and standard output.\n"
    "\n";

constexpr std::string_view cannot_write = "cannot write to standard output";
constexpr int failure_status = 1;
// Ctrl+C asked for the end, which ends the run as the platform's default would.
constexpr int interrupted_status = static_cast<int>(number_menu::interrupted_status);

// What a failure says, and the status it ends the run with.
struct Outcome {
  std::string_view text;
  int status;
};
Outcome outcome_of(number_menu::Failed failed) {
  using number_menu::Failed;
  Outcome outcome{"", failure_status};
  switch (failed) {
    // Nothing to say: the run went well, or Ctrl+C asked for its end.
    case Failed::nothing:
    case Failed::interrupted:
      outcome.status = failed == Failed::interrupted ? interrupted_status : 0;
      break;
    case Failed::reading:
      outcome.text = "cannot read standard input";
      break;
    case Failed::writing:
      outcome.text = cannot_write;
      break;
    case Failed::setting_terminal:
      outcome.text = "cannot set the terminal of standard input";
      break;
    case Failed::utf16_input:
      outcome.text =
          "standard input is UTF-16; save it as ASCII or UTF-8 (Notepad: Save as, Encoding UTF-8; "
          "PowerShell: Out-File -Encoding utf8)";
      break;
  }
  return outcome;
}

// --help and --version answer on standard output; like the dialogue's, their output must arrive.
int answer(std::initializer_list<std::string_view> texts) {
  const int error = write_texts(standard_output, texts);
  if (error != 0) {
    report_failure(cannot_write, error);
    return failure_status;
  }
  return 0;
}

// A misused command is refused before a byte is read, with status 2 as for every one.
int refuse(std::string_view what, std::string_view argument = {}, std::string_view after = {}) {
  write_texts(standard_error,
              {"number-menu: ", what, argument, after, "\nTry 'number-menu --help'.\n"});
  return 2;
}

bool is_help(std::string_view argument) {
  return argument == "-h" || argument == "--help" || is_platform_help(argument);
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
  return is_help(given.front()) ? answer({usage, description, help_end})
                                : answer({"number-menu " NUMBER_MENU_VERSION "\n"});
}

// The answers and refusals stay on the screen too where the window would close with the program:
// a file dropped on it from Explorer is its one argument.
int answer_arguments_and_keep_them(std::span<char*> arguments) {
  const int status = answer_arguments(arguments);
  return number_menu::keep_last_words_on_screen(false, number_menu::Failed::nothing)
             ? interrupted_status
             : status;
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
  const Outcome outcome = outcome_of(failure.what);
  if (!outcome.text.empty()) {
    report_failure(outcome.text, failure.error);
  }
  const bool pause_ran =
      end == number_menu::RunEnd::exit_chosen && failure.what == number_menu::Failed::nothing;
  return number_menu::keep_last_words_on_screen(pause_ran, failure.what) ? interrupted_status
                                                                         : outcome.status;
}

}  // namespace

int main(int argc, char** argv) {
  number_menu::take_control_events();
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  return arguments.size() > 1 ? answer_arguments_and_keep_them(arguments) : run_dialogue();
}
