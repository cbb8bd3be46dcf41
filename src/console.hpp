#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <ostream>
#include <streambuf>

#include "failure.hpp"

// The console binding: the standard descriptors as stream buffers of the program's own, a fixed
// buffer each, and the one record of what failed, each error kept where its system call failed.
namespace number_menu {

// What one transfer on a descriptor did: the bytes moved, or the system's error number.
struct Transfer {
  std::size_t bytes = 0;
  int error = 0;
  bool interrupted = false;  // Ctrl+C or Ctrl+Break cancelled a read from a Windows console
};

// The platform's calls (console_posix.cpp, console_windows.cpp).
// Ctrl+C and Ctrl+Break reach a Windows program as events of its console: they are taken from
// the program's start, so that they end it alike wherever it is. Nothing on POSIX, where they are
// signals, which only the end-of-run wait catches.
void take_control_events();
// Reads at most `size` bytes; 0 bytes and no error is the end of the input. On POSIX an
// interrupted call is made again, a descriptor left non-blocking is waited on until it is ready,
// and a terminal that has gone (hung up) gives its error; on Windows a console read that Ctrl+C
// or Ctrl+Break cancelled is `interrupted`.
Transfer read_descriptor(int descriptor, char* data, std::size_t size);
// Writes all `size` bytes, or stops at the first error.
Transfer write_descriptor(int descriptor, const char* data, std::size_t size);
// Moves a seekable input's offset back by `bytes`; anything else is left as it is.
void seek_back(int descriptor, std::size_t bytes);

// Reads a descriptor; after a failure it reads nothing more, gives the end of the input and says
// that nothing more can come (in_avail of -1), its error noted in `record`. A UTF-8 byte-order
// mark at the very start is skipped, and a UTF-16 one refused there, as Windows tools write both;
// anywhere else they are bytes like any other.
class InputBuffer final : public std::streambuf {
 public:
  InputBuffer(int descriptor, FailureRecord& record) : descriptor_(descriptor), record_(record) {}

  // What was read ahead and not used goes back to a seekable input, so the next program that
  // reads a shared file starts just after the last byte this one used.
  void give_back_unread();

 protected:
  int_type underflow() override;
  std::streamsize showmanyc() override;

 private:
  int descriptor_;
  FailureRecord& record_;
  bool stopped_ = false;  // by a failure: nothing more is read
  bool at_start_ = true;
  std::array<char, 8192> buffer_{};
};

// Writes a descriptor; after a failure it writes nothing more and takes nothing more, its error
// noted in `record`.
class OutputBuffer final : public std::streambuf {
 public:
  OutputBuffer(int descriptor, FailureRecord& record);

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes out what the buffer holds; false once any write has failed.
  bool write_held();

  int descriptor_;
  FailureRecord& record_;
  bool stopped_ = false;  // by a failure: nothing more is written
  std::array<char, 8192> buffer_{};
};

// The dialogue's streams over two descriptors, and the record of what failed on them.
class Console {
 public:
  Console(int input, int output)
      : input_(input),
        output_(output),
        input_buffer_(input, record_),
        output_buffer_(output, record_) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  std::istream& in() {
    return in_;
  }
  std::ostream& out() {
    return out_;
  }
  // The run's first failure, if any.
  const Failure& failure() const {
    return record_.first();
  }
  // See InputBuffer::give_back_unread.
  void give_back_unread() {
    input_buffer_.give_back_unread();
  }
  // The end-of-run wait on the input's terminal (key_wait.hpp), once what the dialogue wrote has
  // gone out; its failure noted with the others.
  void wait_for_key();

 private:
  int input_;
  int output_;
  FailureRecord record_;
  InputBuffer input_buffer_;
  OutputBuffer output_buffer_;
  std::istream in_{&input_buffer_};
  std::ostream out_{&output_buffer_};
};

}  // namespace number_menu
