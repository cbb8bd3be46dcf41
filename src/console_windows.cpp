// The console's descriptors on Windows: the C runtime's, in text mode, so a line end is written
// as CR LF and a Ctrl-Z byte ends redirected input, as every console program there does.
#include <io.h>

#include <cerrno>
#include <climits>

#include "console.hpp"

namespace number_menu {

namespace {

// The runtime's calls take an unsigned int count.
unsigned int chunk(std::size_t size) {
  return size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
}

}  // namespace

Transfer read_descriptor(int descriptor, char* data, std::size_t size) {
  const int got = _read(descriptor, data, chunk(size));
  if (got < 0) {
    return {0, errno};
  }
  return {static_cast<std::size_t>(got), 0};
}

Transfer write_descriptor(int descriptor, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const int wrote = _write(descriptor, data + done, chunk(size - done));
    if (wrote < 0) {
      return {done, errno};
    }
    // Nothing moved and nothing said: tried again, it would spin.
    if (wrote == 0) {
      return {done, EIO};
    }
    done += static_cast<std::size_t>(wrote);
  }
  return {done, 0};
}

// Text mode makes the bytes read differ from the file's: an offset worked out from them would be
// wrong, so nothing is given back.
void seek_back(int /*descriptor*/, std::size_t /*bytes*/) {}

}  // namespace number_menu
