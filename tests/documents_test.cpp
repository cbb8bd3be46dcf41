// What the documents quote of the program is what the program writes. The manual page quotes its
// texts with .Ql, and its diagnostics as lines of their own; the users' README quotes them in
// double quotes (what a person types is in single quotes). Each quote must be found in what the
// program writes: its dialogue, run here, its answers to arguments and its failures, run as a
// process, and the two texts only a terminal shows, as the terminal tests have them. And the
// manual page and the README, which both carry the dialogue's rules, quote the same texts of it.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "failure_lines.hpp"
#include "menu.hpp"
#include "run_program.hpp"

namespace {

std::string read_document(const std::string& name) {
  std::ifstream file(std::string(NUMBER_MENU_SOURCE_DIR) + "/doc/" + name);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// The texts the manual page quotes: each .Ql's, without the punctuation mdoc sets apart, and
// each line of its diagnostics' displays.
std::vector<std::string> quoted_by_the_manual(const std::string& page) {
  std::vector<std::string> quotes;
  std::istringstream lines(replaced(page, "@PROJECT_VERSION@", NUMBER_MENU_VERSION));
  bool in_diagnostics = false;
  bool in_display = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".Sh ")) {
      in_diagnostics = line == ".Sh DIAGNOSTICS";
    } else if (line.starts_with(".Bd -literal")) {
      in_display = true;
    } else if (line.starts_with(".Ed")) {
      in_display = false;
    } else if (in_diagnostics && in_display) {
      quotes.push_back(line);
    } else if (line.starts_with(".Ql ")) {
      std::string quote = line.substr(4);
      while (quote.size() > 2 && quote[quote.size() - 2] == ' ' &&
             std::string(",.;:)").find(quote.back()) != std::string::npos) {
        quote.resize(quote.size() - 2);
      }
      if (quote.size() > 1 && quote.front() == '"' && quote.back() == '"') {
        quote = quote.substr(1, quote.size() - 2);
      }
      quotes.push_back(quote);
    }
  }
  return quotes;
}

// The texts the README quotes in double quotes, a quote running on over a line's end (and the
// next line's indent) as one.
std::vector<std::string> quoted_by_the_readme(const std::string& text) {
  std::vector<std::string> quotes;
  std::string flowing;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\n') {
      flowing += text[at];
      continue;
    }
    flowing += ' ';
    while (at + 1 < text.size() && text[at + 1] == ' ') {
      ++at;
    }
  }
  for (std::size_t open = flowing.find('"'); open != std::string::npos;) {
    const std::size_t close = flowing.find('"', open + 1);
    if (close == std::string::npos) {
      break;
    }
    quotes.push_back(flowing.substr(open + 1, close - open - 1));
    open = flowing.find('"', close + 1);
  }
  return quotes;
}

// Every text of the dialogue: an answer to every choice, each error, a negative number's digits.
std::string dialogue() {
  std::istringstream in(
      "42 1\n105 1\n105 2\n-123 2\n2 3\n-4 3\n105 4\n-123 4\n105 5 3\n105 5 0\n-123 5 1\n"
      "1 6\n1 7\n0 9\nx\n1.5\n0 8\n");
  std::ostringstream out;
  number_menu::run_menu(in, out);
  return out.str();
}

// What the program writes but for its dialogue: its answers to arguments and its failures, and the
// texts that only a terminal shows: the wait's prompt, a terminal that is not the program's to
// read, and one that refuses its settings.
std::string the_rest() {
  std::string written;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"--version"}, {"-x"}, {"-h", "-h"}}) {
    const ProgramRun run = run_number_menu("", {.arguments = arguments});
    written += run.out + run.err;
  }
  written += run_number_menu("", {.in = StandardInput::directory}).err;
  written += run_number_menu("", {.out = StandardOutput::full_device}).err;
  written += run_number_menu("\xFF\xFE", {}).err;
  return written + "Press any key to continue . . . \n" + failure_lines::cannot_read(EIO) +
         failure_lines::cannot_set_the_terminal(EINVAL);
}

TEST(Documents, QuoteOnlyWhatTheProgramWrites) {
  const std::string page = read_document("number-menu.1.in");
  const std::string readme = read_document("readme-dialogue.txt");
  ASSERT_FALSE(page.empty());
  ASSERT_FALSE(readme.empty());
  const std::string written = dialogue() + the_rest();
  std::vector<std::string> quotes = quoted_by_the_manual(page);
  const std::vector<std::string> readme_quotes = quoted_by_the_readme(readme);
  quotes.insert(quotes.end(), readme_quotes.begin(), readme_quotes.end());
  EXPECT_GT(quotes.size(), 20U);
  for (const std::string& quote : quotes) {
    EXPECT_NE(written.find(quote), std::string::npos) << "quoted, but not written: " << quote;
  }
}

TEST(Documents, TheManualAndTheReadmeQuoteTheSameOfTheDialogue) {
  const std::string of_the_dialogue = dialogue();
  // Each quote as it stands in a sentence, without the blank a prompt ends with.
  const auto in_the_dialogue = [&](const std::vector<std::string>& quotes) {
    std::set<std::string> found;
    for (std::string quote : quotes) {
      if (of_the_dialogue.find(quote) != std::string::npos) {
        while (!quote.empty() && quote.back() == ' ') {
          quote.pop_back();
        }
        found.insert(quote);
      }
    }
    return found;
  };
  const std::set<std::string> manual =
      in_the_dialogue(quoted_by_the_manual(read_document("number-menu.1.in")));
  const std::set<std::string> readme =
      in_the_dialogue(quoted_by_the_readme(read_document("readme-dialogue.txt")));
  for (const std::string& quote : manual) {
    EXPECT_EQ(readme.count(quote), 1U) << "the manual quotes, the README does not: " << quote;
  }
  for (const std::string& quote : readme) {
    EXPECT_EQ(manual.count(quote), 1U) << "the README quotes, the manual does not: " << quote;
  }
}

}  // namespace
