// The end-of-run wait on Windows: the command interpreter's own pause.
#include <cstdlib>

#include "key_wait.hpp"

namespace number_menu {

void wait_for_key(std::ostream& out) {
  out.flush();
  // The command interpreter writes its own prompt and waits; its result does not matter.
  static_cast<void>(std::system("pause"));  // NOLINT(cert-env33-c): the platform's own wait
}

}  // namespace number_menu
