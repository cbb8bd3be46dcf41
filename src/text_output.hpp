#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>

// The dialogue's writes, straight to the stream's buffer: its texts are fixed and its numbers
// plain, so the formatting machinery has nothing to do. This is what the stream's own << and
// flush() do, less their sentries and facets, which cost about a tenth of bench/run's session
// (1.71 times the write floor with them, 1.55 without, in one run each: past its bound of 1.6).
// Once the stream has failed, nothing more is put or flushed, and a short write fails it.
namespace number_menu {

inline void put_text(std::ostream& out, std::string_view text) {
  if (!out) {
    return;
  }
  const auto size = static_cast<std::streamsize>(text.size());
  if (out.rdbuf()->sputn(text.data(), size) != size) {
    out.setstate(std::ios::badbit);
  }
}

inline void put_number(std::ostream& out, std::int32_t number) {
  std::array<char, 12> digits{};  // a sign and ten digits
  const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  put_text(out, std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
}

// False when anything written to `out` so far has not gone out.
inline bool flush_text(std::ostream& out) {
  if (out && out.rdbuf()->pubsync() == -1) {
    out.setstate(std::ios::badbit);
  }
  return static_cast<bool>(out);
}

}  // namespace number_menu
