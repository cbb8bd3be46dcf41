#include "console.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "key_wait.hpp"
#include "text_output.hpp"

namespace number_menu {

namespace {

// What a byte-order mark at the very start of the input means: Windows tools write all three.
struct Mark {
  std::string_view bytes;
  bool refused;  // UTF-16, which the dialogue cannot read; else UTF-8's, which is skipped
};
constexpr std::array<Mark, 3> marks = {{
    {"\xEF\xBB\xBF", false},  // UTF-8
    {"\xFF\xFE", true},       // UTF-16, little-endian
    {"\xFE\xFF", true},       // UTF-16, big-endian
}};

// Whether the first bytes read could still turn out to be a mark, with more of them.
bool could_become_a_mark(std::string_view first) {
  return std::any_of(marks.begin(), marks.end(), [first](const Mark& mark) {
    return first.size() < mark.bytes.size() && mark.bytes.starts_with(first);
  });
}

const Mark* mark_at_start_of(std::string_view first) {
  const auto* const found = std::find_if(marks.begin(), marks.end(), [first](const Mark& mark) {
    return first.starts_with(mark.bytes);
  });
  return found != marks.end() ? found : nullptr;
}

}  // namespace

void InputBuffer::give_back_unread() {
  if (!stopped_ && gptr() != egptr()) {
    seek_back(descriptor_, static_cast<std::size_t>(egptr() - gptr()));
  }
  setg(buffer_.data(), buffer_.data(), buffer_.data());
}

InputBuffer::int_type InputBuffer::underflow() {
  std::size_t start = 0;
  std::size_t held = 0;
  // Until there is a byte for the dialogue: a mark alone gives none yet.
  while (held == start) {
    // After a failure nothing more is read: the first error is the one to report.
    if (stopped_) {
      return traits_type::eof();
    }
    start = 0;
    held = 0;
    // At the start, a mark may come in pieces, as from a pipe.
    Transfer got{};
    do {
      got = read_descriptor(descriptor_, buffer_.data() + held, buffer_.size() - held);
      held += got.bytes;
    } while (at_start_ && got.bytes > 0 && got.error == 0 && !got.interrupted &&
             could_become_a_mark(std::string_view(buffer_.data(), held)));
    if (got.error != 0 || got.interrupted) {
      stopped_ = true;
      record_.note(got.interrupted ? Failed::interrupted : Failed::reading, got.error);
    }
    if (held == 0) {
      return traits_type::eof();
    }
    if (at_start_) {
      at_start_ = false;
      if (const Mark* const mark = mark_at_start_of(std::string_view(buffer_.data(), held))) {
        if (mark->refused) {
          stopped_ = true;
          record_.note(Failed::utf16_input, 0);
          return traits_type::eof();
        }
        start = mark->bytes.size();
      }
    }
  }
  setg(buffer_.data(), buffer_.data() + start, buffer_.data() + held);
  return traits_type::to_int_type(buffer_.at(start));
}

std::streamsize InputBuffer::showmanyc() {
  return stopped_ ? -1 : 0;
}

OutputBuffer::OutputBuffer(int descriptor, FailureRecord& record)
    : descriptor_(descriptor), record_(record) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool OutputBuffer::write_held() {
  if (stopped_) {
    return false;
  }
  const auto held = static_cast<std::size_t>(pptr() - pbase());
  if (const int error = write_descriptor(descriptor_, buffer_.data(), held).error; error != 0) {
    stopped_ = true;
    record_.note(Failed::writing, error);
    // No room to put anything in: every later put fails.
    setp(nullptr, nullptr);
    return false;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return true;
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

int OutputBuffer::sync() {
  return write_held() ? 0 : -1;
}

void Console::wait_for_key() {
  if (flush_text(out_)) {
    number_menu::wait_for_key(input_, output_, record_);
  }
}

}  // namespace number_menu
