#pragma once

#include <array>
#include <cstddef>
#include <streambuf>
#include <string_view>

// The console's standard descriptors as stream buffers of the program's own: a fixed buffer each,
// and the first error of a system call kept where it happened, for the entry to report.
namespace number_menu {

// What one transfer on a descriptor did: the bytes moved, or the system's error number.
struct Transfer {
  std::size_t bytes = 0;
  int error = 0;
};

// The platform's calls (console_posix.cpp, console_windows.cpp). An interrupted call is made
// again, and a descriptor left non-blocking is waited on until it is ready.
// Reads at most `size` bytes; 0 bytes and no error is the end of the input. A terminal that has
// gone (hung up) reads as ended too, but gives its error.
Transfer read_descriptor(int descriptor, char* data, std::size_t size);
// After a read of 0 bytes: 0 when it was the end of the input (a file's, a pipe's, Ctrl-D's), else
// the error of a terminal that has gone (POSIX).
int error_after_end(int descriptor);
// Writes all `size` bytes, or stops at the first error.
Transfer write_descriptor(int descriptor, const char* data, std::size_t size);
// Moves a seekable input's offset back by `bytes`; anything else is left as it is.
void seek_back(int descriptor, std::size_t bytes);

// For --help: the platform's own way of asking for it ("/?" on Windows), the usage line that
// shows it, and where its users find the manual.
bool is_platform_help(std::string_view argument);
extern const std::string_view usage_line;
extern const std::string_view manual_location;

class InputBuffer final : public std::streambuf {
 public:
  explicit InputBuffer(int descriptor) : descriptor_(descriptor) {}

  // 0 while every read has worked.
  int error() const {
    return error_;
  }
  // What was read ahead and not used goes back to a seekable input, so the next program that
  // reads a shared file starts just after the last byte this one used.
  void give_back_unread();

 protected:
  int_type underflow() override;

 private:
  int descriptor_;
  int error_ = 0;
  std::array<char, 8192> buffer_{};
};

class OutputBuffer final : public std::streambuf {
 public:
  explicit OutputBuffer(int descriptor);

  // 0 while every write has worked.
  int error() const {
    return error_;
  }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char_type* data, std::streamsize size) override;
  int sync() override;

 private:
  // Writes out what the buffer holds; false once any write has failed.
  bool write_held();

  int descriptor_;
  int error_ = 0;
  std::array<char, 8192> buffer_{};
};

}  // namespace number_menu
