// The wait's terminal settings in this process, on a pseudo-terminal put in place of standard
// input: the key settings, and which settings are put back after a stop.
#include "terminal_settings_posix.hpp"

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "case_table.hpp"
#include "in_process_terminal.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;
using number_menu::Terminal;
using terminal_run::same_settings;

TEST(TerminalSettings, KeySettingsTakeOneUnechoedByteAndPutBackWhatWasFound) {
  InProcessTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  termios odd = terminal.settings();
  odd.c_cc[VMIN] = 0;  // left so by some program: a read would return at once
  terminal.set_settings(odd);
  ASSERT_EQ(number_menu::save_settings(STDIN_FILENO), Terminal::present);
  ASSERT_EQ(number_menu::set_key_settings(), 0);
  const termios now = terminal.settings();
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | IEXTEN), 0U);
  EXPECT_EQ(now.c_lflag & ISIG, odd.c_lflag & ISIG) << "Ctrl-C must still end the wait";
  EXPECT_EQ(now.c_iflag & IXON, 0U);
  EXPECT_EQ(now.c_cc[VMIN], 1);
  EXPECT_EQ(now.c_cc[VTIME], 0);
  number_menu::put_back_settings();
  EXPECT_TRUE(same_settings(terminal.settings(), odd));
}

TEST(TerminalSettings, NoTerminalIsSaidSo) {
  const PipeAsInput pipe_input;
  ASSERT_TRUE(pipe_input.ready());
  EXPECT_EQ(number_menu::save_settings(STDIN_FILENO), Terminal::absent);
}

struct StopChangeCase {
  std::string name;
  void (*change)(termios&);  // made to the key settings while the program is stopped; none: kept
  void (*before)(termios&) = nullptr;  // made before the wait, to have something to change
};

class ChangedWhileStopped : public testing::TestWithParam<StopChangeCase> {};

// Whatever was changed while the program was stopped, in any field and either way, is what goes
// back at the end; settings still the wait's own are not.
TEST_P(ChangedWhileStopped, IsWhatGoesBackAtTheEnd) {
  const StopChangeCase& c = GetParam();
  InProcessTerminal terminal;
  ASSERT_TRUE(terminal.ready());
  if (c.before != nullptr) {
    termios prepared = terminal.settings();
    c.before(prepared);
    terminal.set_settings(prepared);
  }
  const termios before = terminal.settings();
  ASSERT_EQ(number_menu::save_settings(STDIN_FILENO), Terminal::present);
  ASSERT_EQ(number_menu::set_key_settings(), 0);
  termios changed = terminal.settings();
  if (c.change != nullptr) {
    c.change(changed);
    terminal.set_settings(changed);
    changed = terminal.settings();
  }
  number_menu::keep_settings_of_the_stop();
  number_menu::put_back_settings();
  EXPECT_TRUE(same_settings(terminal.settings(), c.change != nullptr ? changed : before));
}

const StopChangeCase stop_changes[] = {
    {"NothingChanged", nullptr},
    {"InputFlagCleared", [](termios& t) { t.c_iflag &= ~static_cast<tcflag_t>(ICRNL); }},
    {"InputFlagSet", [](termios& t) { t.c_iflag |= INLCR; }},
    {"ControlFlagSet", [](termios& t) { t.c_cflag |= CSTOPB; }},
    // As `stty -clocal` and `stty erase ^H` would: a flag cleared, a character lowered.
    {"ControlFlagCleared", [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL); },
     [](termios& t) { t.c_cflag |= CLOCAL; }},
    {"SpeedLowered",
     [](termios& t) {
       cfsetispeed(&t, B1200);
       cfsetospeed(&t, B1200);
     }},
    {"OutputFlagCleared", [](termios& t) { t.c_oflag &= ~static_cast<tcflag_t>(OPOST); }},
    {"LineModeBack", [](termios& t) { t.c_lflag |= ICANON | ECHO; }},
    {"ControlCharacterRaised", [](termios& t) { t.c_cc[VINTR] = 0x07; }},
    {"ControlCharacterLowered", [](termios& t) { t.c_cc[VERASE] = 0x08; }},
};
INSTANTIATE_TEST_SUITE_P(Stop, ChangedWhileStopped, testing::ValuesIn(stop_changes), NameOfCase());

}  // namespace
