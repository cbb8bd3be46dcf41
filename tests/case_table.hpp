#pragma once

// Tables of cases for TEST_P. Every case has a `name`: ctest lists each case under it, and a
// failure prints it. A test file brings both helpers in with
//   using case_table::NameOfCase;
//   using case_table::operator<<;
#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

namespace case_table {

template <typename Case>
concept Named = requires(const Case& c) {
  { c.name } -> std::convertible_to<std::string>;
};

template <Named Case>
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

// The last part of each test's name, for INSTANTIATE_TEST_SUITE_P.
struct NameOfCase {
  template <Named Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace case_table
