#pragma once

// What the two platforms' process runners share: the files a run reads and writes, and how long a
// run may take.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace run_files {

namespace fs = std::filesystem;

inline void write_file(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// No run of the program under test takes this long; one that does is stuck, and is killed.
constexpr std::chrono::seconds deadline{60};

// Files rather than pipes: no deadlock however much the program reads or writes. Tests run in
// parallel processes, so the names carry the process.
struct RunFiles {
  fs::path in, out, err;
  RunFiles(const fs::path& folder, int process_id) {
    static std::atomic<int> counter{0};
    const std::string stem =
        "number-menu-run-" + std::to_string(process_id) + "-" + std::to_string(++counter);
    in = folder / (stem + ".in");
    out = folder / (stem + ".out");
    err = folder / (stem + ".err");
  }
  ~RunFiles() {
    std::error_code ignored;
    fs::remove(in, ignored);
    fs::remove(out, ignored);
    fs::remove(err, ignored);
  }
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;
};

}  // namespace run_files
