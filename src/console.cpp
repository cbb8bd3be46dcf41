#include "console.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "key_wait.hpp"

namespace number_menu {

namespace {

constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16_little_endian_mark = "\xFF\xFE";
constexpr std::string_view utf16_big_endian_mark = "\xFE\xFF";

// Whether the first bytes read could still turn out to be a byte-order mark, with more of them.
bool could_become_a_mark(std::string_view first) {
  constexpr std::array<std::string_view, 3> marks = {utf8_mark, utf16_little_endian_mark,
                                                     utf16_big_endian_mark};
  return std::any_of(marks.begin(), marks.end(), [first](std::string_view mark) {
    return first.size() < mark.size() && mark.starts_with(first);
  });
}

}  // namespace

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
  // At the start, a byte-order mark may come in pieces, as from a pipe.
  std::size_t held = 0;
  Transfer got{};
  do {
    got = read_descriptor(descriptor_, buffer_.data() + held, buffer_.size() - held);
    held += got.bytes;
  } while (at_start_ && got.bytes > 0 && got.error == 0 && !got.interrupted &&
           could_become_a_mark(std::string_view(buffer_.data(), held)));
  if (got.error != 0 || got.interrupted) {
    failed_ = true;
    record_.note(got.interrupted ? Failed::interrupted : Failed::reading, got.error);
  }
  std::size_t start = 0;
  if (at_start_ && held > 0) {
    at_start_ = false;
    const std::string_view first(buffer_.data(), held);
    if (first.starts_with(utf16_little_endian_mark) || first.starts_with(utf16_big_endian_mark)) {
      failed_ = true;
      record_.note(Failed::utf16_input, 0);
      return traits_type::eof();
    }
    if (first.starts_with(utf8_mark)) {
      start = utf8_mark.size();
    }
  }
  if (held == start) {
    // Nothing after the mark yet: the input goes on unless the read ended it.
    return held > 0 && !failed_ ? underflow() : traits_type::eof();
  }
  setg(buffer_.data(), buffer_.data() + start, buffer_.data() + held);
  return traits_type::to_int_type(buffer_.at(start));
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
