// The console binding on real descriptors: what its buffers write, in what order, what they give
// back to a file, and the one record of what failed, told apart from the end of the input.
#include "console.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "case_table.hpp"
#include "cut_reads.hpp"
#include "expected_tables.hpp"
#include "menu.hpp"
#include "menu_texts.hpp"
#include "read_all.hpp"
#include "sealed_file.hpp"
#include "spawn_helpers.hpp"
#include "text_output.hpp"

namespace {

using case_table::NameOfCase;
using case_table::operator<<;
using number_menu::Failed;
using number_menu::Failure;

// A file of this test's own, gone from its folder at once, so nothing is left behind.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& text = "") {
    std::string name = (std::filesystem::temp_directory_path() / "console-test-XXXXXX").string();
    fd_ = mkstemp(name.data());
    if (fd_ >= 0) {
      unlink(name.c_str());
      EXPECT_EQ(write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      lseek(fd_, 0, SEEK_SET);
    }
  }
  ~TemporaryFile() {
    close(fd_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const {
    return fd_;
  }
  std::string contents() const {
    lseek(fd_, 0, SEEK_SET);
    return read_all(fd_);
  }

 private:
  int fd_ = -1;
};

constexpr std::size_t buffer_size = 8192;  // the console buffers' own

// Whether this process can start a thread, as tried in a child of its own for a few seconds:
// qemu-user, on some machines, hangs or crashes setting a new thread up.
bool threads_start() {
  const pid_t child = fork();
  if (child == 0) {
    std::thread thread([] {});
    thread.join();
    _exit(0);
  }
  rusage usage{};
  const std::optional<int> status =
      spawn_helpers::wait_until(child, 0, std::chrono::seconds(10), usage,
                                [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
  if (!status && child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

struct WriteOrderCase {
  std::string name;
  std::vector<std::size_t> pieces;  // the sizes of the texts put, in order
};

class OutputBufferOrder : public testing::TestWithParam<WriteOrderCase> {};

// Texts that fill the buffer exactly, cross its end, or are larger than it all arrive whole and
// in order: what the buffer cannot hold goes out after what it holds.
TEST_P(OutputBufferOrder, WritesEverythingInOrder) {
  const TemporaryFile file;
  ASSERT_GE(file.fd(), 0);
  number_menu::FailureRecord record;
  number_menu::OutputBuffer buffer(file.fd(), record);
  std::ostream out(&buffer);
  std::string expected;
  char next = 'a';
  for (const std::size_t size : GetParam().pieces) {
    const std::string text(size, next);
    next = next == 'z' ? 'a' : static_cast<char>(next + 1);
    number_menu::put_text(out, text);
    expected += text;
  }
  EXPECT_TRUE(number_menu::flush_text(out));
  EXPECT_EQ(record.first().error, 0);
  EXPECT_EQ(file.contents(), expected);
}

const WriteOrderCase write_orders[] = {
    {"FillsExactlyThenOneByte", {buffer_size / 2, buffer_size / 2, 1, 1}},
    {"OneByteShortThenTwo", {buffer_size - 1, 2, 3}},
    {"CrossesTheEndManyTimes", std::vector<std::size_t>(500, 97)},
    {"LargerThanTheBufferAfterHeldBytes", {10, 3 * buffer_size, 5}},
    {"ExactlyTheBufferThenMore", {buffer_size, buffer_size, 7}},
    {"EmptyTextsBetween", {0, 5, 0, buffer_size - 5, 0, 1}},
};
INSTANTIATE_TEST_SUITE_P(Pieces, OutputBufferOrder, testing::ValuesIn(write_orders), NameOfCase());

// A byte at a time, as a stream's own inserters would put it, across the buffer's end.
TEST(OutputBuffer, TakesSingleBytesAcrossItsEnd) {
  const TemporaryFile file;
  ASSERT_GE(file.fd(), 0);
  number_menu::FailureRecord record;
  number_menu::OutputBuffer buffer(file.fd(), record);
  std::string expected;
  for (std::size_t i = 0; i < 2 * buffer_size + 3; ++i) {
    const char c = static_cast<char>('0' + i % 10);
    ASSERT_EQ(buffer.sputc(c), c);
    expected += c;
  }
  EXPECT_EQ(buffer.pubsync(), 0);
  EXPECT_EQ(file.contents(), expected);
}

// Each flush of the dialogue is one write call, as a socket that keeps the bounds of each write
// shows: answers go out with the next prompt.
TEST(OutputBuffer, GivesTheDialogueOneWritePerFlush) {
#if !NUMBER_MENU_HAVE_SEQPACKET
  GTEST_SKIP() << "no sockets that keep the bounds of each write here";
#else
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  std::istringstream in("12 6\n7 3\n105 5 2\n3 9\n0 8\n");
  {
    number_menu::FailureRecord record;
    number_menu::OutputBuffer buffer(ends[0], record);
    std::ostream out(&buffer);
    EXPECT_EQ(number_menu::run_menu(in, out), number_menu::RunEnd::exit_chosen);
    EXPECT_EQ(record.first().error, 0);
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
#endif
}

// A pipe left non-blocking fills up: writes come back short or would block, and the buffer waits
// until the reader has made room, losing nothing.
TEST(OutputBuffer, WaitsOnANonBlockingPipeThatIsFull) {
  if (!threads_start()) {
    GTEST_SKIP() << "no thread starts here (as under qemu-user for i386, armhf and arm64 on some "
                    "machines), and this test's reader needs one";
  }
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
    number_menu::FailureRecord record;
    number_menu::OutputBuffer buffer(ends[1], record);
    EXPECT_EQ(buffer.sputn(text.data(), static_cast<std::streamsize>(text.size())),
              static_cast<std::streamsize>(text.size()));
    EXPECT_EQ(buffer.pubsync(), 0);
    EXPECT_EQ(record.first().error, 0);
  }
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received, text);
}

// After a failure the buffer writes nothing more, even where the descriptor would now take it,
// and the first error stays the one kept.
TEST(OutputBuffer, KeepsTheFirstErrorAndWritesNothingMore) {
  // Open for reading only, so every write is refused.
  const int folder = open("/", O_RDONLY | O_DIRECTORY);
  EXPECT_GE(folder, 0);
  number_menu::FailureRecord record;
  number_menu::OutputBuffer buffer(folder, record);
  EXPECT_EQ(buffer.sputn("lost", 4), 4);  // held until the flush
  EXPECT_EQ(buffer.pubsync(), -1);
  EXPECT_EQ(record.first().error, EBADF);
  const TemporaryFile writable;
  EXPECT_EQ(dup2(writable.fd(), folder), folder);
  EXPECT_EQ(buffer.sputn("more", 4), 0);
  EXPECT_EQ(buffer.sputn(std::string(9000, 'y').data(), 9000), 0);
  EXPECT_EQ(buffer.pubsync(), -1);
  EXPECT_EQ(record.first().error, EBADF);
  EXPECT_EQ(writable.contents(), "");
  close(folder);
}

struct FullBufferCase {
  std::string name;
  bool byte_at_a_time;  // put through sputc, as a stream's own inserters put text
};

class FullBufferFails : public testing::TestWithParam<FullBufferCase> {};

// A text that does not fit in what is left of the buffer makes it write what it holds; when that
// fails, the text is refused whole, the stream that put it fails, and so does every later text.
TEST_P(FullBufferFails, RefusesTheTextAndFailsTheStream) {
  const int folder = open("/", O_RDONLY | O_DIRECTORY);
  EXPECT_GE(folder, 0);
  number_menu::FailureRecord record;
  number_menu::OutputBuffer buffer(folder, record);
  std::ostream out(&buffer);
  const std::string held(buffer_size - 2, 'h');
  number_menu::put_text(out, held);
  EXPECT_TRUE(out.good()) << "held, not yet written";
  const std::string more = "more";
  if (GetParam().byte_at_a_time) {
    EXPECT_EQ(buffer.sputc('m'), 'm');
    EXPECT_EQ(buffer.sputc('o'), 'o');
    EXPECT_EQ(buffer.sputc('r'), std::streambuf::traits_type::eof());
  } else {
    number_menu::put_text(out, more);
    EXPECT_TRUE(out.bad());
    number_menu::put_text(out, more);
    EXPECT_FALSE(number_menu::flush_text(out));
  }
  EXPECT_EQ(record.first().what, Failed::writing);
  EXPECT_EQ(record.first().error, EBADF);
  close(folder);
}

const FullBufferCase full_buffers[] = {
    {"Texts", false},
    {"BytesOneByOne", true},
};
INSTANTIATE_TEST_SUITE_P(Puts, FullBufferFails, testing::ValuesIn(full_buffers), NameOfCase());

struct MarkInPiecesCase {
  std::string name;
  std::vector<std::string> pieces;  // each one read on its own, as a pipe may hand them out
  std::string read;                 // what the dialogue gets
  Failed failed;
};

class MarkInPieces : public testing::TestWithParam<MarkInPiecesCase> {};

// A byte-order mark is told whole however the input arrives: a UTF-8 one skipped, a UTF-16 one
// refused, and the bytes of one that turns out to be none kept.
TEST_P(MarkInPieces, IsToldWhole) {
#if !NUMBER_MENU_HAVE_SEQPACKET
  GTEST_SKIP() << "no sockets that keep the bounds of each write here";
#else
  const MarkInPiecesCase& c = GetParam();
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  for (const std::string& piece : c.pieces) {
    ASSERT_EQ(send(ends[1], piece.data(), piece.size(), 0), static_cast<ssize_t>(piece.size()));
  }
  shutdown(ends[1], SHUT_WR);
  number_menu::FailureRecord record;
  number_menu::InputBuffer buffer(ends[0], record);
  std::istream in(&buffer);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.read);
  EXPECT_EQ(record.first().what, c.failed);
  // A refusal is final, as a failed read is: nothing more can come. An end may go on.
  EXPECT_EQ(buffer.in_avail(), c.failed == Failed::nothing ? 0 : -1);
  close(ends[0]);
  close(ends[1]);
#endif
}

const MarkInPiecesCase marks_in_pieces[] = {
    {"Utf8ByteByByte", {"\xEF", "\xBB", "\xBF", "5 8"}, "5 8", Failed::nothing},
    {"Utf8ThenNothingYet", {"\xEF\xBB\xBF", "5 8"}, "5 8", Failed::nothing},
    {"Utf16ByteByByte", {"\xFF", "\xFE", "5"}, "", Failed::utf16_input},
    {"NoMarkAfterAll",
     {"\xEF", "\xBB", "x\n"},
     "\xEF\xBB"
     "x\n",
     Failed::nothing},
    {"EndsInsideAMark", {"\xEF\xBB"}, "\xEF\xBB", Failed::nothing},
    // Only at the very start: after a first byte alone, a mark is bytes like any other.
    {"MarkAfterAFirstByte", {"7", "\xEF\xBB\xBF 8"}, "7\xEF\xBB\xBF 8", Failed::nothing},
};
INSTANTIATE_TEST_SUITE_P(ByteOrderMark, MarkInPieces, testing::ValuesIn(marks_in_pieces),
                         NameOfCase());

// A socket whose other end went away with data of ours unread: Linux resets it, so that a read,
// once it has had what was sent, fails with ECONNRESET. False where the system does not.
bool reset_after(int ends[2], const std::string& sent) {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0 ||
      send(ends[1], sent.data(), sent.size(), 0) != static_cast<ssize_t>(sent.size()) ||
      send(ends[0], "x", 1, 0) != 1) {
    return false;
  }
  close(ends[1]);
  ends[1] = -1;
  return true;
}

bool sockets_reset() {
  int ends[2] = {-1, -1};
  std::array<char, 4> bytes{};
  const bool reset = reset_after(ends, "ab") && read(ends[0], bytes.data(), bytes.size()) == 2 &&
                     read(ends[0], bytes.data(), bytes.size()) < 0 && errno == ECONNRESET;
  close(ends[0]);
  return reset;
}

using cut_reads::CutRead;

class ResetSocket : public testing::TestWithParam<CutRead> {};

// The socket's text ends inside something, and the read then fails, with ECONNRESET.
TEST_P(ResetSocket, AnswersNothingThatTheFailureCut) {
  if (!sockets_reset()) {
    GTEST_SKIP() << "this system's sockets do not reset when the other end goes";
  }
  const CutRead& c = GetParam();
  int ends[2] = {-1, -1};
  ASSERT_TRUE(reset_after(ends, c.sent));
  const TemporaryFile output;
  {
    number_menu::Console console(ends[0], output.fd());
    EXPECT_EQ(number_menu::run_menu(console.in(), console.out()), number_menu::RunEnd::stopped);
    EXPECT_EQ(console.failure().what, Failed::reading);
    EXPECT_EQ(console.failure().error, ECONNRESET);
  }
  EXPECT_EQ(output.contents(), c.written);
  close(ends[0]);
}

INSTANTIATE_TEST_SUITE_P(Reset, ResetSocket, testing::ValuesIn(cut_reads::rows), NameOfCase());

// What was read ahead and not used goes back to the file, however many refills there were.
TEST(InputBuffer, GivesBackWhatItDidNotUse) {
  const std::string text = std::string(20000, 'a') + "used|left for the next reader";
  const TemporaryFile file(text);
  ASSERT_GE(file.fd(), 0);
  number_menu::FailureRecord record;
  number_menu::InputBuffer buffer(file.fd(), record);
  std::istream in(&buffer);
  std::string used;
  std::getline(in, used, '|');
  buffer.give_back_unread();
  EXPECT_EQ(record.first().error, 0);
  EXPECT_EQ(read_all(file.fd()), "left for the next reader");
}

TEST(InputBuffer, KeepsTheErrorAndReadsNothingAfterIt) {
  // Were the folder not opened, the error would be another.
  const int folder = open("/", O_RDONLY | O_DIRECTORY);
  number_menu::FailureRecord record;
  number_menu::InputBuffer buffer(folder, record);
  EXPECT_EQ(buffer.sgetc(), std::streambuf::traits_type::eof());
  EXPECT_EQ(record.first().error, EISDIR);
  close(folder);
  // Closed now: a second read would fail otherwise, and the first error is the one kept.
  EXPECT_EQ(buffer.sgetc(), std::streambuf::traits_type::eof());
  EXPECT_EQ(record.first().error, EISDIR);
}

// Where the dialogue meets a failure or the end of its input, both stop it the same way; only the
// console's record tells them apart.
enum class Input { file, folder };
enum class Output { file, room_for_the_first_prompt };

struct StopCase {
  std::string name;
  std::string input;
  Input in;
  Output out;
  std::string written;
  Failure failed;
};

class ConsoleStop : public testing::TestWithParam<StopCase> {};

TEST_P(ConsoleStop, IsAFailureOnlyWhereTheRecordSaysSo) {
  const StopCase& c = GetParam();
  const TemporaryFile input_file(c.input);
  const TemporaryFile output_file;
  const int input = c.in == Input::folder ? open("/", O_RDONLY | O_DIRECTORY) : input_file.fd();
  // Room for the first prompt only.
  const int output =
      c.out == Output::file ? output_file.fd() : sealed_file(menu_texts::number_prompt.size());
  if (output < 0) {
    GTEST_SKIP() << "no memory files with seals here";
  }
  ASSERT_GE(input, 0);
  {
    number_menu::Console console(input, output);
    EXPECT_EQ(number_menu::run_menu(console.in(), console.out()), number_menu::RunEnd::stopped);
    const Failure& failed = console.failure();
    EXPECT_EQ(failed.what, c.failed.what);
    EXPECT_EQ(failed.error, c.failed.error);
  }
  lseek(output, 0, SEEK_SET);
  EXPECT_EQ(read_all(output), c.written);
  if (input != input_file.fd()) {
    close(input);
  }
  if (output != output_file.fd()) {
    close(output);
  }
}

const StopCase stops[] = {
    {"InputEndsAtAPrompt", "", Input::file, Output::file, menu_texts::number_prompt + "\n", {}},
    {"InputFailsAtAPrompt",
     "",
     Input::folder,
     Output::file,
     menu_texts::number_prompt + "\n",
     {Failed::reading, EISDIR}},
    // The number was read; the menu's flush, before the choice is read, fails.
    {"OutputFailsAtARead",
     "5 1\n",
     Input::file,
     Output::room_for_the_first_prompt,
     menu_texts::number_prompt,
     {Failed::writing, EPERM}},
};
INSTANTIATE_TEST_SUITE_P(Record, ConsoleStop, testing::ValuesIn(stops), NameOfCase());

}  // namespace
