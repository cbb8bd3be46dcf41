#pragma once

// A run of the built program where something fails (its input, its output, or one of its system
// calls, through the faulty twin): the bytes that reached standard output, the status, and the
// line on standard error. One case and one body, in process_test.cpp, which every table of such
// runs instantiates.
#include <gtest/gtest.h>

#include <string>

#include "case_table.hpp"
#include "run_program.hpp"

namespace failing_run {

using case_table::operator<<;

struct FailingRunCase {
  std::string name;
  std::string input;
  RunSetup setup;
  std::string out;  // what reached standard output, its line ends as on POSIX
  int status;
  std::string err;  // the one line on standard error, or nothing
};

class FailingRun : public testing::TestWithParam<FailingRunCase> {};

}  // namespace failing_run
