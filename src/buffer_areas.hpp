#pragma once

#include <cstddef>
#include <streambuf>
#include <string_view>

namespace number_menu {

// The get and put areas of any stream buffer, which std::streambuf keeps protected: the integer
// read parses in place what was read ahead, and the writes copy into the room left, as sgetc and
// sputc do a byte at a time. A pointer to a protected member, formed inside a derived class, may
// be applied to any object of the base class ([class.protected]): no object is taken for a type
// it does not have.
class BufferAreas : std::streambuf {
 public:
  // What has been read ahead and not yet taken.
  static std::string_view ahead(std::streambuf& buffer) {
    const char* const start = (buffer.*&BufferAreas::gptr)();
    return {start, static_cast<std::size_t>((buffer.*&BufferAreas::egptr)() - start)};
  }
  // Takes `count` bytes, at most as many as `ahead` gave.
  static void take(std::streambuf& buffer, std::size_t count) {
    (buffer.*&BufferAreas::gbump)(static_cast<int>(count));
  }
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
