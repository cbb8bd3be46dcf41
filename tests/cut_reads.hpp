#pragma once

// Input that a failed read cuts off inside a number, a choice, a position or junk, and what the
// dialogue then writes: nothing of what the failure cut is answered, as the next byte might have
// been one more digit, and the prompt's line is ended as for a failure with nothing read.
#include <string>

#include "menu_texts.hpp"

namespace cut_reads {

struct CutRead {
  std::string name;
  std::string sent;     // before the failure
  std::string written;  // the dialogue's output
};

inline const CutRead rows[] = {
    {"InsideANumber", "12", menu_texts::number_prompt + "\n"},
    {"InsideAChoice", "7 1", menu_texts::pass + "\n"},
    {"InsideAPosition", "105 5 3", menu_texts::pass + "Enter position from (1 to 3): \n"},
    {"InsideJunk", "abc", menu_texts::number_prompt + "\n"},
};

}  // namespace cut_reads
