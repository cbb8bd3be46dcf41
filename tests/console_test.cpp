// The stream buffers over descriptors, on real descriptors: what reaches them, in what order, and
// the first error kept.
#include "console.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "expected_tables.hpp"
#include "menu.hpp"
#include "menu_texts.hpp"
#include "read_all.hpp"
#include "text_output.hpp"

namespace {

// A memory file, so the test needs no folder of its own.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& text = "") : fd_(memfd_create("console-test", 0)) {
    if (fd_ >= 0 && !text.empty()) {
      EXPECT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      lseek(fd_, 0, SEEK_SET);
    }
  }
  ~MemoryFile() {
    close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int fd() const {
    return fd_;
  }
  std::string contents() const {
    return contents_of(fd_);
  }
  static std::string contents_of(int fd) {
    lseek(fd, 0, SEEK_SET);
    return read_all(fd);
  }

 private:
  int fd_;
};

// Small writes are held and go out together; one larger than the buffer goes straight out, after
// what was held, so the order stays.
TEST(OutputBuffer, WritesEverythingInOrder) {
  const MemoryFile file;
  ASSERT_GE(file.fd(), 0);
  number_menu::OutputBuffer buffer(file.fd());
  std::ostream out(&buffer);
  const std::string large(20000, 'x');
  // Pieces that fill the buffer and cross its end, then one too large to hold.
  std::string expected;
  for (int piece = 0; piece < 1000; ++piece) {
    const std::string text = std::to_string(piece) + " ";
    number_menu::put_text(out, text);
    expected += text;
  }
  number_menu::put_text(out, large);
  number_menu::put_text(out, " last");
  EXPECT_TRUE(number_menu::flush_text(out));
  EXPECT_EQ(buffer.error(), 0);
  EXPECT_EQ(file.contents(), expected + large + " last");
}

// A long text handed over whole when nothing is held goes straight out, without waiting; a
// short one, or one after held bytes, waits for the flush, so what follows joins it.
TEST(OutputBuffer, WritesALongTextStraightOnlyWhenNothingIsHeld) {
  const MemoryFile file;
  ASSERT_GE(file.fd(), 0);
  number_menu::OutputBuffer buffer(file.fd());
  const std::string long_text(300, 'x');
  EXPECT_EQ(buffer.sputn(long_text.data(), 300), 300);
  EXPECT_EQ(file.contents(), long_text);
  EXPECT_EQ(buffer.sputn("short", 5), 5);
  EXPECT_EQ(buffer.sputn(long_text.data(), 300), 300);
  EXPECT_EQ(file.contents(), long_text);
  EXPECT_EQ(buffer.pubsync(), 0);
  EXPECT_EQ(file.contents(), long_text + "short" + long_text);
}

// Each flush of the dialogue is one write call, as a socket that keeps the bounds of each write
// shows: the menu goes out alone, and the answers go out with the next prompt.
TEST(OutputBuffer, GivesTheDialogueOneWritePerFlush) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  std::istringstream in("12 6\n7 3\n105 5 2\n3 9\n0 8\n");
  {
    number_menu::OutputBuffer buffer(ends[0]);
    std::ostream out(&buffer);
    EXPECT_EQ(number_menu::run_menu(in, out), number_menu::RunEnd::exit_chosen);
    EXPECT_EQ(buffer.error(), 0);
  }
  close(ends[0]);
  std::vector<std::string> writes;
  std::array<char, 4096> record{};
  for (ssize_t got = 0; (got = recv(ends[1], record.data(), record.size(), 0)) > 0;) {
    writes.emplace_back(record.data(), static_cast<std::size_t>(got));
  }
  close(ends[1]);
  using namespace menu_texts;
  const std::string menu_block = menu + choice_prompt;
  const std::vector<std::string> expected = {
      number_prompt,
      menu_block,
      expected_tables::addition_table + number_prompt,
      menu_block,
      "The square root is 2.64575" + number_prompt,
      menu_block,
      "Enter position from (1 to 3): ",
      "The digit on position 2 is 0.\n" + number_prompt,
      menu_block,
      invalid_choice,
      number_prompt,
      menu_block,
  };
  EXPECT_EQ(writes, expected);
}

// The menu goes out in a write of its own, straight from where it is: when that write fails, the
// run ends there, with the error kept, and the choice is never read.
TEST(OutputBuffer, EndsTheDialogueWhenTheMenuCannotBeWritten) {
  const int file = memfd_create("console-test-menu", MFD_ALLOW_SEALING);
  ASSERT_GE(file, 0);
  // Room for the first prompt only: the file may not grow past it.
  ASSERT_EQ(ftruncate(file, static_cast<off_t>(menu_texts::number_prompt.size())), 0);
  ASSERT_EQ(fcntl(file, F_ADD_SEALS, F_SEAL_GROW), 0);
  std::istringstream in("5 1\n");
  {
    number_menu::OutputBuffer buffer(file);
    std::ostream out(&buffer);
    EXPECT_EQ(number_menu::run_menu(in, out), number_menu::RunEnd::output_failed);
    EXPECT_EQ(buffer.error(), EPERM);
  }
  EXPECT_EQ(MemoryFile::contents_of(file), menu_texts::number_prompt);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), " 1\n");
  close(file);
}

// A pipe left non-blocking fills up: writes come back short or would block, and the buffer waits
// until the reader has made room, losing nothing.
TEST(OutputBuffer, WaitsOnANonBlockingPipeThatIsFull) {
#if NUMBER_MENU_EMULATED && defined(__i386__)
  GTEST_SKIP() << "qemu-i386 does not emulate starting a thread: it hangs in the new thread's "
                  "set-up, before the reader this test needs runs";
#endif
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  std::string received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    received = read_all(ends[0]);
  });
  const std::string text = std::string(300000, 'z') + "end";
  {
    number_menu::OutputBuffer buffer(ends[1]);
    EXPECT_EQ(buffer.sputn(text.data(), static_cast<std::streamsize>(text.size())),
              static_cast<std::streamsize>(text.size()));
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(buffer.error(), 0);
  }
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received, text);
}

TEST(OutputBuffer, KeepsTheFirstErrorAndWritesNothingMore) {
  const int sealed = memfd_create("console-test-sealed", MFD_ALLOW_SEALING);
  ASSERT_GE(sealed, 0);
  ASSERT_EQ(fcntl(sealed, F_ADD_SEALS, F_SEAL_WRITE), 0);
  number_menu::OutputBuffer buffer(sealed);
  EXPECT_EQ(buffer.sputn("lost", 4), 4);  // held until the flush
  EXPECT_EQ(buffer.pubsync(), -1);
  EXPECT_EQ(buffer.error(), EPERM);
  // The same descriptor now takes writes; the buffer, having failed, must not try again.
  const MemoryFile writable;
  ASSERT_EQ(dup2(writable.fd(), sealed), sealed);
  EXPECT_EQ(buffer.sputn("more", 4), 0);
  EXPECT_EQ(buffer.sputn(std::string(9000, 'y').data(), 9000), 0);
  EXPECT_EQ(buffer.pubsync(), -1);
  EXPECT_EQ(buffer.error(), EPERM);
  EXPECT_EQ(MemoryFile::contents_of(sealed), "");
  close(sealed);
}

// What was read ahead and not used goes back to the file, however many refills there were.
TEST(InputBuffer, GivesBackWhatItDidNotUse) {
  const std::string text = std::string(20000, 'a') + "used|left for the next reader";
  const MemoryFile file(text);
  ASSERT_GE(file.fd(), 0);
  number_menu::InputBuffer buffer(file.fd());
  std::istream in(&buffer);
  std::string used;
  std::getline(in, used, '|');
  buffer.give_back_unread();
  EXPECT_EQ(buffer.error(), 0);
  EXPECT_EQ(read_all(file.fd()), "left for the next reader");
}

TEST(InputBuffer, KeepsTheErrorAndReadsNothingAfterIt) {
  // Were the folder not opened, the error would be another.
  const int folder = open("/", O_RDONLY | O_DIRECTORY);
  number_menu::InputBuffer buffer(folder);
  EXPECT_EQ(buffer.sgetc(), std::streambuf::traits_type::eof());
  EXPECT_EQ(buffer.error(), EISDIR);
  close(folder);
  // Closed now: a second read would fail otherwise, and the first error is the one kept.
  EXPECT_EQ(buffer.sgetc(), std::streambuf::traits_type::eof());
  EXPECT_EQ(buffer.error(), EISDIR);
}

}  // namespace
