#pragma once

// The plans of the faulty twin of the program (faulty_calls.cpp), written with this system's own
// error numbers, which differ between architectures. POSIX only.
#include <initializer_list>
#include <string>

namespace faulty_plan {

// CALL on DESCRIPTOR fails with an error, having done nothing.
inline std::string fail(const std::string& call, int descriptor, int error) {
  return call + ":" + std::to_string(descriptor) + ":e" + std::to_string(error);
}
// CALL on DESCRIPTOR is the system's, on at most `bytes` bytes (0: it returns 0 at once).
inline std::string at_most(const std::string& call, int descriptor, int bytes) {
  return call + ":" + std::to_string(descriptor) + ":n" + std::to_string(bytes);
}
// CALL on DESCRIPTOR returns `result` at once, having done nothing: a pselect that says ready.
inline std::string returns(const std::string& call, int descriptor, int result) {
  return call + ":" + std::to_string(descriptor) + ":r" + std::to_string(result);
}
// CALL on DESCRIPTOR is the system's, as asked.
inline std::string as_asked(const std::string& call, int descriptor) {
  return call + ":" + std::to_string(descriptor) + ":p";
}
inline std::string plan(std::initializer_list<std::string> entries) {
  std::string joined;
  for (const std::string& entry : entries) {
    joined += (joined.empty() ? "" : ",") + entry;
  }
  return joined;
}

}  // namespace faulty_plan
