// The end-of-run wait on Windows: the command interpreter's own pause.
#include <cstdlib>

#include "key_wait.hpp"
#include "text_output.hpp"

namespace number_menu {

void wait_for_key(int /*input*/, std::ostream& out, FailureRecord& /*record*/) {
  if (flush_text(out)) {
    // The command interpreter writes its own prompt and waits; its result does not matter.
    static_cast<void>(std::system("pause"));  // NOLINT(cert-env33-c): the platform's own wait
  }
}

}  // namespace number_menu
