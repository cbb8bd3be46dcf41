#include "console.hpp"

#include <cstring>

#include "key_wait.hpp"

namespace number_menu {

void InputBuffer::give_back_unread() {
  if (!failed_ && gptr() != egptr()) {
    seek_back(descriptor_, static_cast<std::size_t>(egptr() - gptr()));
  }
  setg(buffer_.data(), buffer_.data(), buffer_.data());
}

InputBuffer::int_type InputBuffer::underflow() {
  // After a failure nothing more is read: the first error is the one to report.
  if (failed_) {
    return traits_type::eof();
  }
  const Transfer got = read_descriptor(descriptor_, buffer_.data(), buffer_.size());
  if (got.error != 0) {
    failed_ = true;
    record_.note(Failed::reading, got.error);
  }
  if (got.bytes == 0) {
    return traits_type::eof();
  }
  setg(buffer_.data(), buffer_.data(), buffer_.data() + got.bytes);
  return traits_type::to_int_type(buffer_.front());
}

OutputBuffer::OutputBuffer(int descriptor, FailureRecord& record)
    : descriptor_(descriptor), record_(record) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool OutputBuffer::write_out(const char* data, std::size_t size) {
  if (const int error = write_descriptor(descriptor_, data, size).error; error != 0) {
    failed_ = true;
    record_.note(Failed::writing, error);
  }
  return !failed_;
}

bool OutputBuffer::write_held() {
  const auto held = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  if (failed_) {
    return false;
  }
  return held == 0 || write_out(buffer_.data(), held);
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
  if (!write_held()) {
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize OutputBuffer::xsputn(const char_type* data, std::streamsize size) {
  const auto length = static_cast<std::size_t>(size);
  // A failed output takes nothing more; an empty text may come without any bytes behind it.
  if (failed_ || length == 0) {
    return 0;
  }
  if (length > static_cast<std::size_t>(epptr() - pptr()) && !write_held()) {
    return 0;
  }
  // What the buffer cannot hold goes straight out from where it is, after what was held.
  if (length > buffer_.size()) {
    return write_out(data, length) ? size : 0;
  }
  std::memcpy(pptr(), data, length);
  pbump(static_cast<int>(size));
  return size;
}

int OutputBuffer::sync() {
  return write_held() ? 0 : -1;
}

void Console::wait_for_key() {
  number_menu::wait_for_key(input_, out_, record_);
}

}  // namespace number_menu
