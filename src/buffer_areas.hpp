#pragma once

#include <cstddef>
#include <streambuf>
#include <string_view>

namespace number_menu {

// The put area of any stream buffer, which std::streambuf keeps protected: a text that fits is
// copied into the room left, as sputc does a byte at a time, without a virtual call. A pointer to
// a protected member, formed inside a derived class, may be applied to any object of the base
// class ([class.protected]): no object is taken for a type it does not have.
class BufferAreas : std::streambuf {
 public:
  // Copies `text` into the room left in the put area, if it fits whole there.
  static bool put_in_room(std::streambuf& buffer, std::string_view text) {
    char* const next = (buffer.*&BufferAreas::pptr)();
    if (static_cast<std::size_t>((buffer.*&BufferAreas::epptr)() - next) < text.size()) {
      return false;
    }
    text.copy(next, text.size());
    (buffer.*&BufferAreas::pbump)(static_cast<int>(text.size()));
    return true;
  }
};

}  // namespace number_menu
