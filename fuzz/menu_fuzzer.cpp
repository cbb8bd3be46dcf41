// Feeds arbitrary bytes to the menu as its standard input and checks what it writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "menu.hpp"
#include "menu_texts.hpp"

namespace {

using menu_texts::choice_prompt;
using menu_texts::menu;
using menu_texts::number_prompt;

// The menu and the choice prompt that follows it, always together.
const std::string& menu_block() {
  static const std::string block = menu + choice_prompt;
  return block;
}
// A pass writes its prompts, the menu and at most one table (13 lines of 52 characters).
const std::size_t longest_pass =
    number_prompt.size() + menu.size() + choice_prompt.size() + std::size_t{13} * 53;

void check(bool condition, const char* what) {
  if (!condition) {
    static_cast<void>(std::fprintf(stderr, "menu check failed: %s\n", what));
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  const number_menu::RunEnd end = number_menu::run_menu(in, out);
  const std::string written = out.str();
  const std::string_view text = written;

  // Every pass consumes input or ends the run, so the output cannot outgrow the input.
  check(text.size() <= (size + 1) * longest_pass, "output out of proportion to the input");
  check(text.substr(0, number_prompt.size()) == number_prompt, "first prompt");
  const std::string_view menu_start = std::string_view(menu).substr(0, 10);
  for (std::size_t at = text.find(menu_start); at != std::string_view::npos;
       at = text.find(menu_start, at + 1)) {
    check(text.substr(at, menu_block().size()) == menu_block(), "menu block");
  }
  if (end == number_menu::RunEnd::stopped) {
    check(text.ends_with("\n"), "the end of the input ends the prompt's line");
  } else {
    check(text.ends_with(menu_block()), "exit right after the choice prompt");
  }
  return 0;
}
